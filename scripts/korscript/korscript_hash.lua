-- Hash statements: digests, HMAC and key derivations of ACK values with the
-- configured hash, random byte strings of a given size, and hashing every
-- element of a list to bytes or to curve points. Results go to fixed names
-- and replace what was there.

local support = require_once('korscript_statement_support')
local found, list_length = support.found, support.list_length
local bytes_for_bits, store = support.bytes_for_bits, support.store

-- The bytes a value is hashed as: a table by its canonical serialisation,
-- so that the order in which its entries were made does not matter.
local function hashable(value)
    if luatype(value) == 'table' then return KOR.serialize(value) end
    return KOR.to_octet(value)
end

local function configured_hash() return HASH.new(CONF.hash) end

local function found_list(name)
    local value = found(name)
    KOR.assert(list_length(value) > 0, 'Object is not an array: ' .. name)
    return value
end

local function mapped(list, fun)
    local result = {}
    for i = 1, #list do result[i] = fun(list[i]) end
    return result
end

When("create the hash of ''", function(name)
    local value = found(name)
    store('hash', configured_hash():process(hashable(value)))
end)

local DIGESTS = {
    { name = 'sha256', fun = function(data) return sha256(data) end },
    { name = 'sha512', fun = function(data) return sha512(data) end },
}

When("create the hash of '' using ''", function(name, algorithm)
    local value = found(name)
    for _, digest in ipairs(DIGESTS) do
        if strcasecmp(algorithm, digest.name) then
            store('hash', digest.fun(hashable(value)))
            return
        end
    end
    KOR.assert(false, 'Invalid hash: ' .. algorithm)
end)

When("create the random object of '' bits", function(bits)
    local bytes = bytes_for_bits(bits)
    KOR.assert(bytes, 'Invalid number of bits: ' .. bits)
    store('random_object', OCTET.random(bytes))
end)

When("create the hash to point '' of each object in ''", function(class, name)
    local group = _G[class]
    local usable = luatype(group) == 'table' and luatype(group.hashtopoint) == 'function'
    KOR.assert(usable, 'Hash type ' .. class .. ' is invalid (no hashtopoint)')
    local list = found_list(name)
    store('hash_to_point', mapped(list, function(v) return group.hashtopoint(hashable(v)) end))
end)

When("create the hashes of each object in ''", function(name)
    local list = found_list(name)
    store('hashes', mapped(list, function(v) return sha256(hashable(v)) end))
end)

When("create the HMAC of '' with key ''", function(name, key)
    local value = found(name)
    local secret = ACK[key]
    KOR.assert(secret ~= nil, 'Key not found: ' .. key)
    store('HMAC', configured_hash():hmac(hashable(secret), hashable(value)))
end)

When("create the key derivation of ''", function(name)
    local value = found(name)
    store('key_derivation', configured_hash():kdf2(hashable(value)))
end)

When("create the key derivation of '' with password ''", function(name, other)
    local value = found(name)
    local salt = ACK[other]
    KOR.assert(salt ~= nil, 'Password not found: ' .. other)
    store('key_derivation', configured_hash():pbkdf2(hashable(value), hashable(salt)))
end)
