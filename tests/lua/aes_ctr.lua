--! conf: debug=0
-- AES.ctr: AES-CTR over the whole data, the counter block growing by one per block.
local O = require'octet'
local AES = require'korrin_aes'
local hex = O.from_hex

-- FIPS 197 appendix C: the counter block encrypted is the known AES block.
local blocks = {
    {hex('000102030405060708090a0b0c0d0e0f'), '69c4e0d86a7b0430d8cdb78070b4c55a'},
    {hex('000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f'),
     '8ea2b7ca516745bfeafc49904b496089'},
}
local counter = hex('00112233445566778899aabbccddeeff')
for _, b in ipairs(blocks) do
    local out = AES.ctr(b[1], O.zero(32), counter)
    assert(out:hex():sub(1, 32) == b[2], 'the first block of keystream')
    local _, second = O.chop(out, 16)
    assert(second ~= O.zero(16), 'the second block is encrypted too')
    assert(out:max() == 33)
    local data = O.random(40)
    assert(AES.ctr_process(b[1], AES.ctr(b[1], data, counter), counter) == data, 'involution')
    assert(AES.ctr(b[1], O.zero(5), counter):hex() == b[2]:sub(1, 10), 'short data')
end

local key = blocks[1][1]

-- SP 800-38A F.5.1 and F.5.5: four blocks, the counter carrying across bytes.
local nist_plain = hex('6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51'
    .. '30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710')
local nist_counter = hex('f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff')
local nist = {
    {hex('2b7e151628aed2a6abf7158809cf4f3c'), '874d6191b620e3261bef6864990db6ce9806f66b7970fdff'
        .. '8617187bb9fffdff5ae4df3edbd5d35e5b4f09020db03eab1e031dda2fbe03d1792170a0f3009cee'},
    {hex('603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4'),
     '601ec313775789a5b7a7f504bbf3d228f443e3ca4d62b59aca84e990cacaf5c52b0930daa23de94ce87017ba2d84988d'
        .. 'dfc9c58db67aada613c2dd08457941a6'},
}
for _, v in ipairs(nist) do
    assert(AES.ctr(v[1], nist_plain, nist_counter):hex() == v[2], 'SP 800-38A vector')
    local partial = O.chop(nist_plain, 37)
    assert(AES.ctr(v[1], partial, nist_counter):hex() == v[2]:sub(1, 74), 'a partial last block')
end
-- The counter block is one 128-bit number: all ones wraps to zero.
local top = AES.ctr(key, O.zero(32), hex(string.rep('ff', 16)))
local _, after_wrap = O.chop(top, 16)
assert(after_wrap == AES.ctr(key, O.zero(16), O.zero(16)), 'the counter wraps at 2^128')

-- Only the first 16 bytes of the iv count; a 12-byte iv is followed by zeros.
assert(AES.ctr(key, O.zero(16), counter .. hex('ffff')) == AES.ctr(key, O.zero(16), counter))
local iv12 = hex('00112233445566778899aabb')
assert(AES.ctr(key, O.zero(16), iv12) == AES.ctr(key, O.zero(16), iv12 .. hex('00000000')))

for _, size in ipairs({24, 15, 0}) do
    local k = size > 0 and O.random(size) or O.chop(hex('00'))
    fails('AES-CTR process aborted', AES.ctr, k, O.zero(16), counter)
end
fails('AES-CTR process aborted', AES.ctr, key, O.zero(16), O.random(11))
