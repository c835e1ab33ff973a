-- Where imported values came from. DATA fills what KEYS lacks, and DATA is
-- written by whoever sent it, so a key found there proves nothing about who
-- holds its private half. The Given statements mark what they read from
-- DATA; statements that rely on a key to say who a party is ask here.

local function is_object(value)
    local kind = luatype(value)
    return kind == 'table' or kind == 'userdata'
end

local leaves = require_once('kor_leaves')

-- Records that value, and every table and object inside it, came from DATA.
function KOR.mark_from_data(value, seen)
    if not is_object(value) then return end
    if not seen and luatype(value) == 'table' and leaves.mark(value, KOR.DATA_ORIGIN) then return end
    seen = seen or {}
    if seen[value] then return end
    seen[value] = true
    KOR.DATA_ORIGIN[value] = true
    if luatype(value) == 'table' then
        for _, inner in lua_pairs(value) do KOR.mark_from_data(inner, seen) end
    end
end

-- True when value, or anything inside it, was imported from DATA.
function KOR.from_data(value, seen)
    if not is_object(value) then return false end
    if KOR.DATA_ORIGIN[value] then return true end
    seen = seen or {}
    if luatype(value) ~= 'table' or seen[value] then return false end
    seen[value] = true
    for _, inner in lua_pairs(value) do
        if KOR.from_data(inner, seen) then return true end
    end
    return false
end

-- The trust setting, rule set trust keys or data, is checked as the program
-- is read. Only data takes keys from DATA; keys, the default, and anything a
-- script may have written into CONF by hand take them from KEYS alone.
local function trusts_data() return CONF.trust == 'data' end

local function untrusted(what) return 'Untrusted key: ' .. what .. ' came from DATA, not from KEYS' end

-- The key a verification depends on (a signer's public key, an issuer's
-- verifier, a petition owner's key), returned when it may be used: one read
-- from KEYS, or made in the run, always; one read from DATA only under the
-- rule set trust data, and then with a warning. what names the key in the
-- messages ("the verifier of the issuer"); a missing key is returned as it
-- is, for the statement's own check.
function KOR.trusted_key(value, what)
    if not KOR.from_data(value) then return value end
    KOR.assert(trusts_data(), untrusted(what))
    KOR.warn(untrusted(what) .. '; taken under the rule set trust data')
    return value
end

-- The same check where the key itself is not needed.
function KOR.check_key_origin(what, key) KOR.trusted_key(key, what) end
