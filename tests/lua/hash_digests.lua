--! conf: debug=0
-- HASH objects: names and kinds, absorbing, digests and the state they leave.
local O = require'octet'
local HASH = require'korrin_hash'
local hex = O.from_hex

-- FIPS 180-4 and FIPS 202 digests of "abc"; only the leading characters of a name count.
local abc = {
    {'sha256', 'ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad'},
    {'SHA256', 'ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad'},
    {'sha256-whatever', 'ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad'},
    {'sha384', 'cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed' ..
               '8086072ba1e7cc2358baeca134c825a7'},
    {'Sha512', 'ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a' ..
               '2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f'},
    {'sha3_256', '3a985da74fe225b2045c172d6bd390bd855f086e3e9d525b46bfe24511431532'},
    {'SHA3_25', '3a985da74fe225b2045c172d6bd390bd855f086e3e9d525b46bfe24511431532'},
    {'sha3_512', 'b751850b1a57168a5693cd924b6b096e08f621827444f70d884f5d0240d2712e' ..
                 '10e116e9192af3c91a7ec57647e3934057340b4cf408d5a56592f8274eec53f0'},
}
for _, c in ipairs(abc) do
    local d = HASH.new(c[1]):process('abc')
    assert(d:hex() == c[2], c[1])
    assert(#d == #c[2] / 2 and d:max() == #d, c[1] .. ': capacity is the digest length')
end
assert(HASH.new():process('abc') == hex(abc[1][2]), 'sha256 by default')
assert(getmetatable(HASH.new()).__name == 'korrin.hash')

for _, bad in ipairs({'md5', 'sha', 'sha3', 'sha3_384', 'sha1'}) do
    fails('Hash algorithm not known: ' .. bad, HASH.new, bad)
end

-- For every kind: pieces absorb like the whole, every digest starts afresh, and a fresh or
-- just-digested object yields the digest of the empty message.
local empty_sha256 = 'e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855'
for _, name in ipairs({'sha256', 'sha384', 'sha512', 'sha3_256', 'sha3_512'}) do
    local h = HASH.new(name)
    local empty = h:yeld()
    h:feed('ab')
    assert(h:feed('c') == nil)
    local pieces = h:yeld()
    assert(pieces == h:process('abc'), name .. ': pieces')
    assert(h:process('abc') == pieces, name .. ': the same data twice')
    assert(h['do'](h, 'abc') == pieces, name .. ': do')
    assert(h:yeld() == empty, name .. ': empty after a digest')
    assert(HASH.new(name):process(hex('616263')) == pieces, name .. ': octet and string agree')
end
assert(HASH.new('sha256'):yeld():hex() == empty_sha256)

-- Numbers are absorbed as their decimal text; a missing value is a conversion error.
assert(HASH.new():process(42) == HASH.new():process('42'))
fails('cannot convert no value to korin.octet', HASH.new().feed, HASH.new())
fails('cannot convert table to korin.octet', HASH.new().process, HASH.new(), {})

-- Class functions and methods want a hash object first.
fails('korrin.hash expected', HASH.kdf2, 'abc', 'abc')
fails('korrin.hash expected', HASH.new().yeld, 'abc')
