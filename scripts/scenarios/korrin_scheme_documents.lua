-- Typed fields of the documents of the credential and petition scenarios.
--
-- KOR.get decodes a leaf with the input encoding; a number leaf would pass
-- undecoded, so every field is checked for its class. Points are read by
-- ECP.new and ECP2.new of octets, which accept only points of the
-- prime-order subgroups. The fields of proofs are read strictly: a point or
-- a scalar in any byte form but its canonical one, or a response not below
-- the group order, is refused, so that a valid proof has one byte form.
-- Every reader names the document (where) and the field in its messages.

local DOCS = {}

local ORDER = ECP.order()
local ZERO = INT.new(0)

-- The version of the proof formulas that documents must carry.
DOCS.VERSION = require_once('crypto_scheme_context').VERSION

local function refuse(where, key, what) KOR.assert(false, where .. ' field ' .. key .. what) end

-- The decoded bytes of a leaf.
local function bytes_of(obj, key, where, what)
    local value = KOR.get(obj, key)
    if type(value) ~= 'korrin.octet' then refuse(where, key, ' is not ' .. what) end
    return value
end

local function strict_form(value, bytes, key, where)
    if value:octet() ~= bytes then refuse(where, key, ' is not in its canonical form') end
    return value
end

function DOCS.octet(obj, key, where) return bytes_of(obj, key, where, 'a byte string') end

-- A number, in any byte form (a private key, an issuer's signing key).
function DOCS.big(obj, key, where) return INT.new(bytes_of(obj, key, where, 'a number')) end

-- A scalar of a proof: canonical bytes of a number below the group order.
function DOCS.scalar(obj, key, where)
    local bytes = bytes_of(obj, key, where, 'a number')
    local value = INT.new(bytes)
    if value / ORDER ~= ZERO then refuse(where, key, ' is not below the group order') end
    return strict_form(value, bytes, key, where)
end

local function point(obj, key, where, reader, what, strict)
    local bytes = bytes_of(obj, key, where, what)
    local value = reader(bytes)
    if strict then strict_form(value, bytes, key, where) end
    return value
end

-- Points of G1 and G2; strict for the points of a proof.
function DOCS.g1(obj, key, where, strict)
    return point(obj, key, where, ECP.new, 'a G1 point', strict)
end

function DOCS.g2(obj, key, where, strict)
    return point(obj, key, where, ECP2.new, 'a G2 point', strict)
end

-- A point that a valid object never holds at infinity.
function DOCS.finite(point_value, key, where)
    if point_value:isinf() then refuse(where, key, ' is the point at infinity') end
    return point_value
end

function DOCS.finite_g1(obj, key, where, strict)
    return DOCS.finite(DOCS.g1(obj, key, where, strict), key, where)
end

function DOCS.finite_g2(obj, key, where, strict)
    return DOCS.finite(DOCS.g2(obj, key, where, strict), key, where)
end

-- A nested object of the document, present and a table, as it stands: its
-- leaves are decoded once, by the field readers.
function DOCS.section(obj, key, where)
    local value = luatype(obj) == 'table' and obj[key] or nil
    KOR.assert(value ~= nil, 'Key not found in object conversion: ' .. key)
    if luatype(value) ~= 'table' then refuse(where, key, ' is not an object') end
    return value
end

-- The version of the formulas a proof was made by, in its field key: a
-- proof made before proofs carried one, or by other formulas, is refused by
-- name rather than read as a false proof.
function DOCS.version(obj, key, where)
    local version = luatype(obj) == 'table' and obj[key] or nil
    KOR.assert(version ~= nil, where .. ' was made by an earlier version of the scheme'
        .. ' (it has no ' .. key .. '): make it again')
    KOR.assert(version == DOCS.VERSION, where .. ' was made by ' .. key .. ' ' .. tostring(version)
        .. ' of the scheme, not by ' .. key .. ' ' .. DOCS.VERSION)
    return DOCS.VERSION
end

return DOCS
