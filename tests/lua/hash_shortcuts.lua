--! conf: debug=0
-- The global shortcuts of korrin_hash: cached objects, sha256, sha512 and KDF.
local HASH = require'korrin_hash'

assert(SHA256 == nil and SHA512 == nil, 'created on first use only')
assert(sha256('abc'):hex() == 'ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad')
assert(getmetatable(SHA256).__name == 'korrin.hash' and SHA512 == nil)
local cached = SHA256
sha256('again')
assert(SHA256 == cached, 'the cached object is reused')
assert(sha512('abc'):hex() == 'ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a' ..
                              '2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f')

assert(KDF('secret') == HASH.new('sha256'):kdf2('secret'))
for _, bits in ipairs({256, 32}) do assert(KDF('secret', bits) == KDF('secret')) end
for _, bits in ipairs({512, 64}) do
    assert(KDF('secret', bits) == HASH.new('sha512'):kdf2('secret'))
end
fails('HASH bits not supported: 384', KDF, 'secret', 384)
fails('HASH bits not supported: 128', KDF, 'secret', 128)

-- Loading the module again sets the cache back to nothing.
require'korrin_hash'
assert(SHA256 == nil and SHA512 == nil)
