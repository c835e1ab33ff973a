--! conf: debug=0
-- AES.ctr: one block of AES-CTR keystream over the start of the data.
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
    assert(out:hex() == b[2] .. string.rep('00', 16), 'keystream, then the data unchanged')
    assert(out:max() == 33)
    local data = O.random(40)
    assert(AES.ctr_process(b[1], AES.ctr(b[1], data, counter), counter) == data, 'involution')
    assert(AES.ctr(b[1], O.zero(5), counter):hex() == b[2]:sub(1, 10), 'short data')
end

-- Only the first 16 bytes of the iv count; a 12-byte iv is followed by zeros.
local key = blocks[1][1]
assert(AES.ctr(key, O.zero(16), counter .. hex('ffff')) == AES.ctr(key, O.zero(16), counter))
local iv12 = hex('00112233445566778899aabb')
assert(AES.ctr(key, O.zero(16), iv12) == AES.ctr(key, O.zero(16), iv12 .. hex('00000000')))

for _, size in ipairs({24, 15, 0}) do
    local k = size > 0 and O.random(size) or O.chop(hex('00'))
    fails('AES-CTR process aborted', AES.ctr, k, O.zero(16), counter)
end
fails('AES-CTR process aborted', AES.ctr, key, O.zero(16), O.random(11))
