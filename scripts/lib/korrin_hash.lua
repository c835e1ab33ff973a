-- HASH: the native digest class, with global shortcuts for the two digests
-- scripts use most.
local hash = require('hash')

-- Cached objects, created on first use. A script may replace them.
SHA256 = nil
SHA512 = nil

local function sha256_object()
    if not SHA256 then SHA256 = hash.new('sha256') end
    return SHA256
end

local function sha512_object()
    if not SHA512 then SHA512 = hash.new('sha512') end
    return SHA512
end

-- The cached object for a size given in bits (or in bytes).
local function object_for_bits(bits)
    if bits == 256 or bits == 32 then return sha256_object() end
    if bits == 512 or bits == 64 then return sha512_object() end
    error("HASH bits not supported: " .. tostring(bits), 3)
end

function sha256(data) return sha256_object():process(data) end

function sha512(data) return sha512_object():process(data) end

function KDF(data, bits) return object_for_bits(bits or 256):kdf2(data) end

return hash
