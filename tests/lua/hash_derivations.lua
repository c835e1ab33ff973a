--! conf: debug=0
-- HMAC, KDF2 and PBKDF2 through HASH objects.
local O = require'octet'
local HASH = require'korrin_hash'
local hex = O.from_hex

-- RFC 4231, test case 2.
local sha256, sha512 = HASH.new('sha256'), HASH.new('sha512')
local mac = sha256:hmac('Jefe', 'what do ya want for nothing?')
assert(mac:hex() == '5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843')
assert(#mac == 32 and mac:max() == 33)
mac = HASH.hmac(sha512, 'Jefe', 'what do ya want for nothing?')
assert(mac:hex() == '164b7a7bfcf819e2e395fbe73b56e0a387bd64222e831fd610270cd7ea250554' ..
                    '9758bf75c05a994a6d034f65f8f0e6fdcaeab1a34d4a6b4b636e070a38bce737')
assert(#mac == 64 and mac:max() == 65)
for _, name in ipairs({'sha384', 'sha3_256', 'sha3_512'}) do
    fails('HMAC is only supported for hash SHA256 or SHA512', HASH.new(name).hmac,
          HASH.new(name), 'key', 'message')
end

-- KDF2 is digest(z || 00 00 00 01), picked by digest length; the object's own state is left
-- alone.
local z = hex('0a0b0c')
local with_counter = z .. hex('00000001')
local cases = {
    {'sha256', 'sha256', 32}, {'sha384', 'sha384', 48}, {'sha512', 'sha512', 64},
    {'sha3_256', 'sha256', 32}, {'sha3_512', 'sha512', 64},
}
for _, c in ipairs(cases) do
    local h = HASH.new(c[1])
    h:feed('pending')
    local k = h:kdf2(z)
    assert(k == HASH.new(c[2]):process(with_counter), c[1])
    assert(#k == c[3] and k:max() == c[3] + 15, c[1] .. ': capacity')
    assert(HASH.kdf(h, z) == k, c[1] .. ': kdf')
    assert(h:yeld() == HASH.new(c[1]):process('pending'), c[1] .. ': state untouched')
end

-- RFC 7914, section 11, first vector; both call forms and the aliases.
local expected = '55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc' ..
                 '49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783'
local salt = O.from_string('salt')
assert(sha256:pbkdf2('passwd', salt, 1, 64):hex() == expected)
assert(sha256:pbkdf('passwd', {salt = salt, iterations = 1, length = 64}):hex() == expected)
assert(HASH.pbkdf2(sha256, 'passwd', 'salt', 1, 64):hex() == expected)
assert(salt:string() == 'salt' and #salt == 4, 'the salt is left unchanged')
assert(#sha256:pbkdf2('passwd', 'salt', 1, 64) == 64)

-- Defaults: 5000 iterations, the password's length.
local default = sha256:pbkdf2('password', 'salt')
assert(#default == 8)
assert(default == sha256:pbkdf2('password', 'salt', 5000, 8))
assert(default ~= sha256:pbkdf2('password', 'salt', 4999, 8))
assert(sha256:pbkdf2('password', {salt = 'salt'}) == default)
-- The digest follows the digest length: SHA3-512 objects derive with SHA-512.
assert(HASH.new('sha3_512'):pbkdf2('pw', 'salt', 2, 20) == sha512:pbkdf2('pw', 'salt', 2, 20))

fails('cannot convert nil to korin.octet', sha256.pbkdf2, sha256, 'password', {iterations = 2})
fails('execution aborted', sha256.pbkdf2, sha256, 'password', 'salt', 2, 0)
fails('execution aborted', sha256.pbkdf2, sha256, 'password', 'salt', 2, 4096001)
fails('iterations must be 1 or more, this is 0', sha256.pbkdf2, sha256, 'pw', 'salt', 0, 8)
