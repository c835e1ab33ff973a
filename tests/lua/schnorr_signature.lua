--! conf: debug=0,memmanager=lw,rngseed=hex:c4e2a0f8d6b4921e7c5a3f1d9b7e5c3a0f2d4b6e8c1a3f5d7b9e2c4a6f8d0b1ec4e2a0f8d6b4921e7c5a3f1d9b7e5c3a0f2d4b6e8c1a3f5d7b9e2c4a6f8d0b1e
-- Schnorr signatures over G1: the globals, the tagged hash, keys and their
-- refusals, signatures that verify, and the refusal of every changed byte of
-- the message, the public key and the signature, of values out of range and
-- of nonce points at infinity or with odd y.
-- Random values come from the generator seeded on the first line.
require('crypto_schnorr_signature')

-- The octet with byte i (from 1) XORed with mask.
local function changed(bytes, i, mask)
    local hex = bytes:hex()
    local b = tonumber(string.sub(hex, 2 * i - 1, 2 * i), 16) ~ mask
    return OCTET.from_hex(string.sub(hex, 1, 2 * i - 2) .. string.format('%02x', b)
        .. string.sub(hex, 2 * i + 1))
end

local TWO = INT.new(2)
local function even(n) return n % TWO == INT.new(0) end

-- Globals -------------------------------------------------------------------

assert(p:hex() == '5565569564ab6eb5a06dadc41fea9284a0ad462cf365a511ac31b801696124f4'
    .. '7a8c3f298a64852bda371d6485aab0ab', 'the base field prime')
assert(o == ECP.order() and G == ECP.generator())

-- The tagged hash, against digests computed elsewhere.
assert(hash_tag('BIP0340/challenge', OCTET.from_string('abc')):hex()
    == '770a5b7e7c304bbcc3ea107343ff951dd404312ef418db0c3b94e2ebfbb50087')
assert(hash_tag('BIP0340/aux', OCTET.zero(32)):hex()
    == '54f169cfc9e2e5727480441f90ba25c488f461c70b5ea5dcaaf7af69270aa514')

-- Keys ----------------------------------------------------------------------

local keys = key_gen()
assert(keypair == keys, 'key_gen leaves its result in keypair')
assert(#keys.sk == 32 and #keys.pk == 48)
local P = pkey_gen(keys.sk)
assert(d == INT.new(keys.sk) and P == G * d, 'pkey_gen gives [d]G and sets d')
assert(keys.pk == P:x():octet():pad(48))

-- The largest 32-byte key is below r (2^256 < r) and is accepted.
local largest = OCTET.from_hex(string.rep('ff', 32))
assert(pkey_gen(largest) == G * INT.new(largest))
local refused_keys = {
    { nil, 'no secret key found' },
    { OCTET.random(31), 'invalid secret key: length is not of 32B' },
    { OCTET.random(33), 'invalid secret key: length is not of 32B' },
    { OCTET.zero(32), 'invalid secret key, is zero' },
}
for _, t in ipairs(refused_keys) do
    fails(t[2], pkey_gen, t[1])
    fails(t[2], Sign, t[1], OCTET.random(32))
end

-- Signatures ----------------------------------------------------------------

-- Keys whose points have an even and an odd y: Sign negates the second.
local by_parity = {}
while not (by_parity[true] and by_parity[false]) do
    local k = key_gen()
    by_parity[even(pkey_gen(k.sk):y())] = k
end

local messages = {
    OCTET.random(32), OCTET.zero(32), OCTET.from_string('a longer message, in text'),
}
for parity, k in pairs(by_parity) do
    for _, m in ipairs(messages) do
        local sig = Sign(k.sk, m)
        assert(#sig == 80, 'a signature is 80 bytes')
        assert(Verify(k.pk, m, sig) == true)
        assert(Verify(INT.new(k.pk), m, sig), 'the public key as a BIG')
        assert(Sign(k.sk, m) ~= sig, 'every signature draws a fresh nonce')
        -- [s]G = R + [e]P for the even-y points R and P of the signature.
        local r_bytes, s_bytes = OCTET.chop(sig, 48)
        local R = ECP.new(OCTET.from_hex('02') .. r_bytes)
        local Pe = ECP.new(OCTET.from_hex('02') .. k.pk)
        local e = INT.new(hash_tag('BIP0340/challenge', INT.new(r_bytes):octet()
            .. INT.new(k.pk):octet() .. m)) % o
        assert(G * INT.new(s_bytes) == R + Pe * e, 'the signature equation, y even: ' ..
            tostring(parity))
    end
end

-- Any changed byte ----------------------------------------------------------

local k = by_parity[false]
local m = OCTET.random(32)
local sig = Sign(k.sk, m)
local MASKS = { 0x01, 0x80, 0xff, 0x10 }
local function each_byte(bytes, check)
    for i = 1, #bytes do check(changed(bytes, i, MASKS[i % #MASKS + 1]), i) end
end
each_byte(m, function(bad) fails('Verification failed', Verify, k.pk, bad, sig) end)
each_byte(sig, function(bad) fails('Verification failed', Verify, k.pk, m, bad) end)
each_byte(k.pk, function(bad) fails('Verification failed', Verify, bad, m, sig) end)

-- Out of range --------------------------------------------------------------

local r_bytes, s_bytes = OCTET.chop(sig, 48)
local s = INT.new(s_bytes)
-- s + r names the same multiple of G; both it and r itself are refused.
local out_of_range = {
    { r_bytes .. (s + o):octet(), 'Verification failed, s overflows o' },
    { r_bytes .. o:octet(), 'Verification failed, s overflows o' },
    { p:octet() .. s_bytes, 'Verification failed, r overflows p' },
    { (INT.new(r_bytes) + p):octet():pad(48) .. s_bytes, 'Verification failed, r overflows p' },
    { OCTET.from_hex(string.rep('ff', 48)) .. s_bytes, 'Verification failed, r overflows p' },
}
for _, t in ipairs(out_of_range) do fails(t[2], Verify, k.pk, m, t[1]) end

-- Zero bytes added in front of s leave its integer unchanged: only the
-- 80-byte form is a signature.
local padded = { r_bytes .. OCTET.zero(1) .. s_bytes, r_bytes .. OCTET.zero(16) .. s_bytes }
for _, bad in ipairs(padded) do
    fails('Verification failed, signature is not of 80B', Verify, k.pk, m, bad)
end
assert(#(s + o):octet() == 33, 's + r takes 33 bytes')

-- A public key at or above p names a point only when reduced: refused.
local x = INT.new(k.pk)
fails('Verification failed, public key overflows p', Verify, (x + p):octet(), m, sig)
fails('Verification failed, public key overflows p', Verify, x + p, m, sig)
fails('Verification failed, public key overflows p', Verify, OCTET.from_hex('01') .. k.pk, m, sig)

-- An x on the curve outside the group of order r, and an x off the curve.
local outside, off
local n = 1
while not (outside and off) do
    local candidate = INT.new(n)
    local point = ECP.new(candidate)
    if point:isinf() then
        off = off or candidate
    elseif not (point * o):isinf() then
        outside = outside or candidate
    end
    n = n + 1
end
fails('Verification failed, invalid public key', Verify, outside, m, sig)
fails('Verification failed, invalid public key', Verify, off:octet():pad(48), m, sig)

-- Nonce points ----------------------------------------------------------------

-- The secret scalar of the even-y point of k.
local x_even = INT.new(k.sk)
if not even((G * x_even):y()) then x_even = o - x_even end
local Pe = G * x_even
local function challenge(r_sig) return INT.new(hash_tag('BIP0340/challenge',
    r_sig:octet() .. Pe:x():octet() .. m)) % o end

-- s = e·x makes [s]G - [e]P the point at infinity.
local r_sig = G:x()
local s_infinity = (challenge(r_sig) * x_even):octet()
assert(#s_infinity <= 32)
local at_infinity = r_sig:octet():pad(48) .. s_infinity:pad(32)
fails('Verification failed, point to infinity', Verify, k.pk, m, at_infinity)

-- A nonce point with odd y, signed without negating its nonce.
local R, odd_s
repeat
    local nonce = INT.random()
    R = G * nonce
    odd_s = (nonce + challenge(R:x()) * x_even) % o
until not even(R:y()) and #odd_s:octet() <= 32
local odd = R:x():octet():pad(48) .. odd_s:octet():pad(32)
fails('Verification failed, y is odd', Verify, k.pk, m, odd)
-- Long s ----------------------------------------------------------------------

-- As r > 2^256, about one nonce in 2000 gives an s of 33 bytes. Sign draws a
-- new nonce then: fed first with random bytes that give such an s, it signs
-- with the next ones. s_of(a) is the s that Sign makes from the bytes a.
local px = Pe:x():octet()
local function s_of(a)
    local t = x_even:octet() ~ hash_tag('BIP0340/aux', a)
    local k_a = INT.new(hash_tag('BIP0340/nonce', t .. px .. m)) % o
    local R_a = G * k_a
    if not even(R_a:y()) then k_a = o - k_a end
    local e_a = INT.new(hash_tag('BIP0340/challenge', R_a:x():octet() .. px .. m)) % o
    return (k_a + e_a * x_even) % o, R_a
end
local long_aux, short_aux
local i = 0
repeat
    i = i + 1
    local a = OCTET.from_hex(string.format('%064x', i))
    if #s_of(a):octet() > 32 then long_aux = long_aux or a else short_aux = short_aux or a end
until long_aux and short_aux
local drawn = { long_aux, short_aux }
local random = OCTET.random
OCTET.random = function(size) return table.remove(drawn, 1) or random(size) end
local ok, long_sig = pcall(Sign, k.sk, m)
OCTET.random = random
assert(ok, long_sig)
assert(#drawn == 0 and #long_sig == 80 and Verify(k.pk, m, long_sig))
local _, R_short = s_of(short_aux)
assert(OCTET.chop(long_sig, 48) == R_short:x():octet():pad(48), 'signed with the next nonce')
print('schnorr signature: keys, signatures and refusals as expected')
