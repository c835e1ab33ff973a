-- The context that a pairing-based scheme builds its proofs in: the
-- generators, a second generator hs hashed from the scheme's own domain
-- text, points hashed from values under a tag of the scheme, and the
-- Fiat-Shamir challenge.
--
-- A challenge hashes a tag that names the scheme, the proof and its version,
-- then the generators, then every value of the statement and every witness
-- commitment, each written with its length: two statements of different
-- values never share the bytes that are hashed. Responses are scalars below
-- the group order; a proof is refused when one is not, so that every valid
-- proof has one form only.

local CONTEXT = {}

local G1 = ECP.generator()
local G2 = ECP2.generator()
local ORDER = ECP.order()

-- The version of the proofs' formulas: it is in every challenge's tag and
-- in every proof record, so that a proof made by other formulas is told
-- apart from a false one.
CONTEXT.VERSION = 2

-- Four big-endian bytes of n.
local function length_of(n) return OCTET.from_hex(string.format('%08x', n)) end

-- The bytes of one value of a statement: points and scalars in their
-- canonical form, byte strings as they are, each after its length.
local function framed(value)
    local kind = type(value)
    local bytes
    if kind == 'korrin.octet' then
        bytes = value
    elseif kind == 'korrin.ecp' or kind == 'korrin.ecp2' or kind == 'korrin.big' then
        bytes = value:octet()
    elseif kind == 'string' then
        bytes = OCTET.from_string(value)
    else
        error('challenge of a value that is not a point, a number or bytes: ' .. kind, 3)
    end
    return length_of(#bytes) .. bytes
end

-- H(v): the SHA-256 digest of v as a big-endian integer, below 2^256 < r.
local function H(value) return INT.new(sha256(value)) end

local function random() return INT.random() end

-- True when x is a scalar of the group: a number below r. A number of more
-- than 48 bytes compares with no single one, hence the division.
local function is_scalar(x)
    return type(x) == 'korrin.big' and x / ORDER == INT.new(0)
end

-- The message of a fault that a check found: base names the check, messages
-- holds the texts of the scheme's own faults, and those of versions and
-- responses say what they are.
function CONTEXT.fault_message(base, fault, messages)
    if fault == 'version' then return base .. ': made by another version of the scheme' end
    if fault == 'scalar' then return base .. ': a response is not below the group order' end
    if fault == 'shape' then return base .. ': not a complete proof' end
    return messages[fault] or base
end

-- What a context works out when it is first read: hs, the hash of the
-- domain, and the generators' bytes that every challenge begins with.
-- Hashing to a point is costly, and a run that only makes keys needs
-- neither; once worked out, each stays in the context.
local lazy_fields = {
    hs = function(ctx) return ECP.hashtopoint(ctx.domain) end,
    generators = function(ctx) return framed(G1) .. framed(G2) .. framed(ctx.hs) end,
}
local lazy_context = {
    __index = function(ctx, key)
        local make = lazy_fields[key]
        if not make then return nil end
        local value = make(ctx)
        rawset(ctx, key, value)
        return value
    end,
}

-- The context of the scheme called name, whose hs is the hash of domain.
function CONTEXT.new(name, domain)
    local ctx = setmetatable({
        name = name,
        domain = domain,
        G1 = G1,
        G2 = G2,
        O = ORDER,
        H = H,
        random = random,
        is_scalar = is_scalar,
        version = CONTEXT.VERSION,
    }, lazy_context)

    -- The tag of one proof of the scheme, in its version.
    function ctx.tag(proof) return name .. '/' .. proof .. '/' .. CONTEXT.VERSION end

    -- The challenge of the proof named proof over the list of its statement's
    -- values and witness commitments, in the order the proof gives them.
    function ctx.challenge(proof, list)
        local parts = { framed(ctx.tag(proof)), ctx.generators }
        for i = 1, #list do parts[#parts + 1] = framed(list[i]) end
        local message = parts[1]
        for i = 2, #parts do message = message .. parts[i] end
        return H(message)
    end

    -- A point of G1 hashed from bytes under the tag of what it is for, with
    -- no known discrete logarithm to any other generator.
    function ctx.hash_to_g1(purpose, bytes)
        return ECP.hashtopoint(framed(ctx.tag(purpose)) .. framed(bytes))
    end

    -- True when every named response of a proof record is a scalar below r.
    function ctx.scalars(record, names)
        for _, key in ipairs(names) do
            if not is_scalar(record[key]) then return false end
        end
        return true
    end

    return ctx
end

return CONTEXT
