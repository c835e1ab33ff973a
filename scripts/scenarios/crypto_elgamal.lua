-- Copyright the korrin authors. Licensed under the Apache
-- License, Version 2.0 (the "License"); you may not use this file
-- except in compliance with the License. You may obtain a copy at
-- http://www.apache.org/licenses/LICENSE-2.0 . Distributed on an
-- "AS IS" BASIS, WITHOUT WARRANTIES OR CONDITIONS OF ANY KIND, either
-- express or implied. See the License for its full terms.
--
-- Additively homomorphic ElGamal commitments on G1, for counting small
-- totals. A commitment to a scalar m under a public key is an encryption of
-- [m]hs (and of [1 - m]hs), a Pedersen commitment to m, and a proof of
-- knowledge of the randomness and of m that ties the two together; values
-- add and subtract point by point; the holder of the private key proves a
-- decryption share (the tally) and anyone counts the total it reveals.
--
-- Scalars are BIG values modulo the group order r; [k]P is written P * k.
-- The checking functions stop the run through KOR.assert.

local ELGAMAL = { _VERSION = 'crypto_elgamal.lua 0.5' }

local PROOFS = require_once('crypto_pairing_proofs')

-- The domain text from which the second generator hs is derived: a dated
-- note and the licence notice above. Every party must use this same text,
-- since hs enters every commitment and every challenge.
local DOMAIN = '2026-12-21: additive ElGamal commitments, for counting small totals.\n'
    .. 'Copyright the korrin authors. Licensed under the Apache\n'
    .. 'License, Version 2.0 (the "License"); you may not use this file\n'
    .. 'except in compliance with the License. You may obtain a copy at\n'
    .. 'http://www.apache.org/licenses/LICENSE-2.0 . Distributed on an\n'
    .. '"AS IS" BASIS, WITHOUT WARRANTIES OR CONDITIONS OF ANY KIND, either\n'
    .. 'express or implied. See the License for its full terms.\n'

-- Computed once: hashing to a point is costly.
local G = ECP.generator()
local ORDER = ECP.order()
local hs = ECP.hashtopoint(DOMAIN)
local PREFIX = G:octet() .. hs:octet()

ELGAMAL.domain = DOMAIN
ELGAMAL.G = G
ELGAMAL.O = ORDER
ELGAMAL.hs = hs
ELGAMAL.challenge = PREFIX

-- The largest total that count recognises unless told otherwise.
local DEFAULT_COUNT_LIMIT = 1000

local function random() return INT.random() end

-- H(v): the SHA-256 digest of v as a big-endian integer, below 2^256 < r.
local function H(value) return INT.new(sha256(value)) end

-- The Fiat-Shamir challenge of a list of points, bound to the generators.
function ELGAMAL.to_challenge(list) return H(PREFIX .. KOR.serialize(list)) end

local to_challenge = ELGAMAL.to_challenge

-- Keys ----------------------------------------------------------------------

function ELGAMAL.keygen()
    local d = random()
    return { private = d, public = G * d }
end

-- Commitments ---------------------------------------------------------------

-- The encryption of [m]hs under pub with randomness k, and of [1 - m]hs.
local function encrypt(pub, k, hsm)
    local pos = { left = G * k, right = pub * k + hsm }
    local neg = { left = pos.left:negative(), right = pos.right:negative() + hs }
    return { pos = pos, neg = neg }
end

function ELGAMAL.new(pub, m)
    local k = random()
    local hsm = hs * m
    local value = encrypt(pub, k, hsm)
    local r = random()
    local cv = G * r + hsm
    local wk, wm, wr = random(), random(), random()
    local hswm = hs * wm
    local Aw = G * wk
    local Bw = pub * wk + hswm
    local Cw = G * wr + hswm
    local c = to_challenge({ value.pos.left, value.pos.right, cv, Aw, Bw, Cw })
    return {
        value = value,
        cv = cv,
        pi = { c = c, rk = wk - c * k, rm = wm - c * m, rr = wr - c * r },
    }
end

-- Knowledge of k, m and r in left = [k]G, right = [k]pub + [m]hs and
-- cv = [r]G + [m]hs. The proof does not bound m.
function ELGAMAL.verify(pub, theta)
    KOR.assert(luatype(theta) == 'table' and theta.pi, 'ELGAH.verify 1st argument has no proof')
    KOR.assert(theta.value, 'ELGAH.verify 2nd argument has no value')
    local pos, pi = theta.value.pos, theta.pi
    local Aw = G * pi.rk + pos.left * pi.c
    local Bw = pub * pi.rk + hs * pi.rm + pos.right * pi.c
    local Cw = G * pi.rr + hs * pi.rm + theta.cv * pi.c
    KOR.assert(pi.c == to_challenge({ pos.left, pos.right, theta.cv, Aw, Bw, Cw }),
        'ELGAH.verify: challenge fails')
    return true
end

-- Values ----------------------------------------------------------------------

function ELGAMAL.zero()
    local function infinite_pair() return { left = ECP.infinity(), right = ECP.infinity() } end
    return { pos = infinite_pair(), neg = infinite_pair() }
end

local function pointwise(a, b, combine)
    local function pair(x, y)
        return { left = combine(x.left, y.left), right = combine(x.right, y.right) }
    end
    return { pos = pair(a.pos, b.pos), neg = pair(a.neg, b.neg) }
end

function ELGAMAL.add(pub, a, b)
    ELGAMAL.verify(pub, a)
    return pointwise(a.value, b, function(x, y) return x + y end)
end

function ELGAMAL.sub(pub, a, b)
    ELGAMAL.verify(pub, a)
    return pointwise(a.value, b, function(x, y) return x - y end)
end

-- Tally and count -----------------------------------------------------------

-- The decryption share of a value with the private key, and the proof that
-- both halves were decrypted with one key. pub is not used.
function ELGAMAL.tally(_, priv, value)
    return PROOFS.prove_tally(priv, value, to_challenge)
end

function ELGAMAL.verify_tally(tally, value)
    KOR.assert(PROOFS.tally_holds(value, tally, to_challenge),
        'ELGAH.verify_tally: challenge fails')
    return true
end

-- The positive total of a tallied value, when it lies between 1 and max;
-- nothing otherwise.
function ELGAMAL.count(tally, value, max)
    ELGAMAL.verify_tally(tally, value)
    local count = PROOFS.multiples_counter(hs, max or DEFAULT_COUNT_LIMIT)
    local total = count(value.pos.right + tally.dec.pos)
    if total then return total end
end

return ELGAMAL
