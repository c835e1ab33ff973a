--! conf: debug=0
-- ECDH key pairs, pubgen with its reduction, session keys, validation and public_xy.
local O = require'octet'
local ECDH = require'korrin_ecdh'
local HASH = require'korrin_hash'
local hex = O.from_hex

local N = 'fffffffffffffffffffffffffffffffebaaedce6af48a03bbfd25e8cd0364141'
local GX = '79be667ef9dcbbac55a06295ce870b07029bfcdb2dce28d959f2815b16f81798'
local GY = '483ada7726a3c4655da4fbfc0e1108a8fd17b448a68554199c47d08ffb10d4b8'
local G = hex('04' .. GX .. GY)
local ONE = hex(string.rep('00', 31) .. '01')

assert(getmetatable(ECDH) == nil, 'the class has no objects')

-- keygen: 65-byte uncompressed public key, 32-byte private key, and they belong together.
local a, b = ECDH.keygen(), ECDH.keygen()
assert(#a.public == 65 and a.public:hex():sub(1, 2) == '04' and #a.private == 32)
assert(a.private ~= b.private)
assert(ECDH.pubgen(a.private) == a.public)
assert(ECDH.pubcheck(a.public) and ECDH.checkpub(b.public) and ECDH.validate(a.public))

-- pubgen reduces the first 32 bytes modulo n and rewrites the key it was given.
local reductions = {
    {'one', ONE:hex(), ONE:hex()},
    {'n + 1', N:sub(1, 63) .. '2', ONE:hex()},
    {'longer than 32 bytes', ONE:hex() .. 'aabbcc', ONE:hex()},
    {'shorter: the number it spells', '01', '01'},
}
for _, c in ipairs(reductions) do
    local key = hex(c[2])
    assert(ECDH.pubgen(key) == G, c[1])
    assert(key:hex() == c[3], c[1] .. ': rewritten as ' .. key:hex())
end
-- A BIG's byte form drops leading zeros: it is read as the number it is.
local BIG = require'big'
assert(ECDH.pubgen(BIG.new(1)) == G and ECDH.pubgen(BIG.new(3)) == ECDH.pubgen(hex('03')))
for _, zero in ipairs({N, string.rep('00', 32)}) do
    fails('ecdh_pubgen: invalid private key, zero modulo the curve order', ECDH.pubgen, hex(zero))
end

-- session: either order, both sides agree; the key is KDF2-SHA256 of the shared X.
local key_ab, secret_ab = ECDH.session(a.private, b.public)
local key_ba, secret_ba = ECDH.session(b.public, a.private)
local key_other, secret_other = ECDH.session(b.private, a.public)
assert(key_ab == key_ba and secret_ab == secret_ba)
assert(key_ab == key_other and secret_ab == secret_other)
assert(#key_ab == 32 and #secret_ab == 32 and key_ab ~= secret_ab)
assert(key_ab == HASH.new('sha256'):process(secret_ab .. hex('00000001')))
-- 1 * G: the shared X is G's X.
local _, x = ECDH.session(ONE, G)
assert(x:hex() == GX)
fails('ecdh_session: public key not found in any argument', ECDH.session, a.private, b.private)
fails('ecdh_session: invalid private key, zero modulo the curve order', ECDH.session,
      hex(N), b.public)

-- Validation answers, never raises, for malformed keys.
local compressed = hex('02' .. GX)
local keys = {
    {'uncompressed G', G, true},
    {'compressed G', compressed, true},
    {'compressed -G', hex('03' .. GX), true},
    {'y off the curve', hex('04' .. GX .. GY:sub(1, 63) .. '9'), false},
    {'hybrid prefix', hex('06' .. GX .. GY), false},
    {'no prefix', hex(GX .. GY), false},
    {'one byte too many', G .. hex('00'), false},
    {'infinity', hex('00'), false},
    {'text', 'not a key at all', false},
}
for _, c in ipairs(keys) do
    for _, check in ipairs({ECDH.checkpub, ECDH.pubcheck, ECDH.validate}) do
        assert(check(c[2]) == c[3], c[1])
    end
end

-- Diffie-Hellman with the compressed form gives the same secret.
assert(select(2, ECDH.session(a.private, compressed)) == select(2, ECDH.session(a.private, G)))

-- public_xy: X and Y of an uncompressed key, X alone of a compressed one.
local px, py = ECDH.public_xy(G)
assert(px:hex() == GX and py:hex() == GY and px:max() == 33)
local cx, cy = ECDH.pubxy(compressed)
assert(cx:hex() == GX and cy == nil)
assert(select('#', ECDH.pubxy(compressed)) == 1)
fails('Invalid public key passed as argument', ECDH.public_xy, hex('06' .. GX .. GY))
fails('cannot convert no value to korin.octet', ECDH.pubcheck)
