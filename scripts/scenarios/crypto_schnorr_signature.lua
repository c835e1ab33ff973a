-- Copyright the korrin authors. Licensed under the Apache
-- License, Version 2.0 (the "License"); you may not use this file
-- except in compliance with the License. You may obtain a copy at
-- http://www.apache.org/licenses/LICENSE-2.0 . Distributed on an
-- "AS IS" BASIS, WITHOUT WARRANTIES OR CONDITIONS OF ANY KIND, either
-- express or implied. See the License for its full terms.
--
-- Schnorr signatures over G1 with tagged hashes, x-only public keys and
-- points normalised to an even y. A secret key is 32 bytes whose integer d
-- lies in [1, r - 1]; a public key is the 48-byte x coordinate of [d]G; a
-- signature is 80 bytes: the 48-byte x coordinate of the nonce point R and
-- the 32-byte scalar s.
--
-- Loading the module defines the globals p, o, G, key_gen, pkey_gen,
-- hash_tag, Sign and Verify; key_gen leaves its result in keypair and
-- pkey_gen the secret scalar in d. Failures raise plain errors.

p = ECP.prime()
o = ECP.order()
G = ECP.generator()

local SECRET_BYTES = 32
local COORDINATE_BYTES = 48
local SCALAR_BYTES = 32
local ZERO = INT.new(0)
local TWO = INT.new(2)
-- The compressed form of a point with even y starts with this byte.
local EVEN_PREFIX = OCTET.from_hex('02')

local function fail(message) error(message, 3) end

local function is_odd(n) return n % TWO ~= ZERO end

-- value < bound, also for a value read from more than 48 bytes (a double
-- BIG, which compares with no single one).
local function below(value, bound) return value / bound == ZERO end

function hash_tag(tag, data)
    local tag_hash = sha256(OCTET.from_string(tag))
    return sha256(tag_hash .. tag_hash .. data)
end

-- The integer of a tagged hash, reduced modulo r.
local function tagged_scalar(tag, data) return INT.new(hash_tag(tag, data)) % o end

-- Keys ----------------------------------------------------------------------

function key_gen()
    local sk, secret
    repeat
        sk = OCTET.random(SECRET_BYTES)
        secret = INT.new(sk)
    until secret ~= ZERO and secret < o
    keypair = { sk = sk, pk = (G * secret):x():octet():pad(COORDINATE_BYTES) }
    return keypair
end

-- [d]G for the secret key sk, whose integer it leaves in the global d. The
-- key equal to r is refused like those above it: its point is the point at
-- infinity.
function pkey_gen(sk)
    if not sk then fail('no secret key found') end
    if #sk ~= SECRET_BYTES then fail('invalid secret key: length is not of 32B') end
    local secret = INT.new(sk)
    if secret == ZERO then fail('invalid secret key, is zero') end
    if not (secret < o) then fail('invalid secret key, overflow with curve order') end
    d = secret
    return G * d
end

-- Signing -------------------------------------------------------------------

-- The nonce for message m under the secret scalar x of the public point with
-- coordinate px, masked by fresh random bytes.
local function nonce(x, px, m)
    local k
    repeat
        local t = x:octet() ~ hash_tag('BIP0340/aux', OCTET.random(32))
        k = tagged_scalar('BIP0340/nonce', t .. px .. m)
    until k ~= ZERO
    return k
end

-- s = k + e·x mod r for the nonce point's coordinate rx; nothing when s
-- does not fit in 32 bytes, which r > 2^256 allows once in about 2000
-- nonces.
local function response(k, x, rx, px, m)
    local e = tagged_scalar('BIP0340/challenge', rx .. px .. m)
    local s = (k + e * x) % o
    if #s:octet() > SCALAR_BYTES then return nil end
    return s
end

function Sign(sk, m)
    local P = pkey_gen(sk)
    -- The key of the point with even y: P itself when y is even, else -P.
    if is_odd(P:y()) then d = o - d end
    local px = P:x():octet()
    local sig
    repeat
        local k = nonce(d, px, m)
        local R = G * k
        if is_odd(R:y()) then k = o - k end
        local rx = R:x():octet()
        local s = response(k, d, rx, px, m)
        if s then sig = rx:pad(COORDINATE_BYTES) .. s:octet():pad(SCALAR_BYTES) end
    until sig
    if not Verify(px, m, sig) then fail('Invalid signature') end
    return sig
end

-- Verification --------------------------------------------------------------

-- The point with x coordinate pk and even y, read as a compressed point so
-- that it is checked to lie in the group. Every x has one form only: none
-- at or above p.
local function public_point(pk)
    local x = pk
    if type(pk) ~= 'korrin.big' then x = INT.new(pk) end
    if not below(x, p) then fail('Verification failed, public key overflows p') end
    local compressed = EVEN_PREFIX .. x:octet():pad(COORDINATE_BYTES)
    if not ECP.validate(compressed) then fail('Verification failed, invalid public key') end
    return ECP.new(compressed)
end

function Verify(pk, m, sig)
    local P = public_point(pk)
    local r_bytes, s_bytes = OCTET.chop(sig, COORDINATE_BYTES)
    local r_sig, s = INT.new(r_bytes), INT.new(s_bytes)
    if not below(r_sig, p) then fail('Verification failed, r overflows p') end
    if not below(s, o) then fail('Verification failed, s overflows o') end
    -- Leading zero bytes change no integer: without this, every signature
    -- would have other byte forms that verify too.
    if #sig ~= COORDINATE_BYTES + SCALAR_BYTES then
        fail('Verification failed, signature is not of 80B')
    end
    local e = tagged_scalar('BIP0340/challenge', r_sig:octet() .. P:x():octet() .. m)
    local R = G * s - P * e
    if R:isinf() then fail('Verification failed, point to infinity') end
    if is_odd(R:y()) then fail('Verification failed, y is odd') end
    if R:x() ~= r_sig then fail('Verification failed') end
    return true
end
