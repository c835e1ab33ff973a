--! conf: debug=0
-- ECDSA over the SHA-512 digest cut to 32 bytes: signing with drawn and given nonces, and
-- verification.
local O = require'octet'
local ECDH = require'korrin_ecdh'
local hex = O.from_hex

local N = hex('fffffffffffffffffffffffffffffffebaaedce6af48a03bbfd25e8cd0364141')

-- a - b for two 32-byte values, a >= b.
local function minus(a, b)
    local x, y, out, borrow = a:array(), b:array(), {}, 0
    for i = 32, 1, -1 do
        local d = x[i] % 256 - y[i] % 256 - borrow
        borrow = d < 0 and 1 or 0
        out[i] = string.format('%02x', d % 256)
    end
    return hex(table.concat(out))
end

local alice, bob = ECDH.keygen(), ECDH.keygen()
local message = 'I owe Bob five'

local sig = ECDH.sign(alice.private, message)
assert(#sig.r == 32 and #sig.s == 32 and sig.r:max() == 64 and sig.s:max() == 64)
assert(ECDH.verify(alice.public, message, sig))
local again = ECDH.sign(alice.private, message)
assert(again.r ~= sig.r and ECDH.verify(alice.public, message, again), 'fresh nonces')

-- A given nonce decides the signature; it is reduced modulo n first.
local k = hex(string.rep('5a', 32))
local fixed = ECDH.sign(alice.private, message, k)
local same = ECDH.sign(alice.private, message, k)
assert(fixed.r == same.r and fixed.s == same.s)
assert(ECDH.verify(alice.public, message, fixed))
local seven = ECDH.sign(alice.private, message, hex(string.rep('00', 31) .. '07'))
local n_plus_seven = hex('fffffffffffffffffffffffffffffffebaaedce6af48a03bbfd25e8cd0364148')
local wrapped = ECDH.sign(alice.private, message, n_plus_seven)
assert(seven.r == wrapped.r and seven.s == wrapped.s and ECDH.verify(alice.public, message, seven))
local big_seven = ECDH.sign(alice.private, message, require'big'.new(7))
assert(big_seven.r == seven.r and big_seven.s == seven.s, 'a BIG nonce is its number')
local nil_nonce = ECDH.sign(alice.private, message, nil)
assert(ECDH.verify(alice.public, message, nil_nonce), 'nil draws a nonce')
fails('ecdh_dsa_sign: invalid nonce, zero modulo the curve order', ECDH.sign, alice.private,
      message, N)
fails('ecdh_dsa_sign: invalid private key, zero modulo the curve order', ECDH.sign, N, message)

-- Only the lower s verifies: anyone can turn (r, s) into (r, n - s). Other messages, keys and
-- values do not verify either.
local upper = {r = sig.r, s = minus(N, sig.s)}
assert(sig.s:hex() < upper.s:hex(), 'signing gives the lower s')
local cases = {
    {'as signed', alice.public, message, sig, true},
    {'n - s', alice.public, message, upper, false},
    {'r and s padded in front', alice.public, message,
     {r = hex('0000') .. sig.r, s = hex('00') .. sig.s}, true},
    {'other message', alice.public, message .. '!', sig, false},
    {'other key', bob.public, message, sig, false},
    {'s as r', alice.public, message, {r = sig.s, s = sig.r}, false},
    {'s = n', alice.public, message, {r = sig.r, s = N}, false},
    {'r zero', alice.public, message, {r = hex(string.rep('00', 32)), s = sig.s}, false},
    {'malformed key', hex('04'), message, sig, false},
    -- Only zero bytes may stand before the last 32 of r or s.
    {'r with a non-zero byte in front', alice.public, message, {r = hex('01') .. sig.r, s = sig.s},
     false},
    {'s with a non-zero byte in front', alice.public, message,
     {r = sig.r, s = hex('ff00') .. sig.s}, false},
}
for _, c in ipairs(cases) do assert(ECDH.verify(c[2], c[3], c[4]) == c[5], c[1]) end

fails('signature argument invalid: not a table', ECDH.verify, alice.public, message, sig.r)
fails('cannot convert nil to korin.octet', ECDH.verify, alice.public, message, {r = sig.r})
