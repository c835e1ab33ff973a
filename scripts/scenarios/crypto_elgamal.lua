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

-- hs is the context's, worked out when first read.
local ELGAMAL = setmetatable({ _VERSION = 'crypto_elgamal.lua 2.0' }, {
    __index = function(t, key) if key == 'hs' then return rawget(t, 'context').hs end end,
})

local CONTEXT = require_once('crypto_scheme_context')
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

local ctx = CONTEXT.new('crypto_elgamal', DOMAIN)
local G = ctx.G1
local random = ctx.random

ELGAMAL.context = ctx
ELGAMAL.domain = DOMAIN
ELGAMAL.G = G
ELGAMAL.O = ctx.O
ELGAMAL.version = ctx.version

-- The largest total that count recognises unless told otherwise.
local DEFAULT_COUNT_LIMIT = 1000

-- The challenge of the proof named proof over its statement and witnesses.
ELGAMAL.to_challenge = ctx.challenge

local fault_message = CONTEXT.fault_message

-- Keys ----------------------------------------------------------------------

function ELGAMAL.keygen()
    local d = random()
    return { private = d, public = G * d }
end

local function check_public_key(pub, caller)
    KOR.assert(type(pub) == 'korrin.ecp' and not pub:isinf(),
        caller .. ": the first argument is not the owner's public key")
end

-- Commitments ---------------------------------------------------------------

-- The encryption of 1 - m that goes with the encryption pos of m.
local function negative_of(pos)
    return { left = pos.left:negative(), right = pos.right:negative() + ctx.hs }
end

-- The encryption of [m]hs under pub with randomness k, and of [1 - m]hs.
local function encrypt(pub, k, hsm)
    local pos = { left = G * k, right = pub * k + hsm }
    return { pos = pos, neg = negative_of(pos) }
end

local function commitment_statement(pub, value, cv, Aw, Bw, Cw)
    local pos, neg = value.pos, value.neg
    return { pub, pos.left, pos.right, neg.left, neg.right, cv, Aw, Bw, Cw }
end

function ELGAMAL.new(pub, m)
    check_public_key(pub, 'ELGAH.new')
    local k = random()
    local hsm = ctx.hs * m
    local value = encrypt(pub, k, hsm)
    local r = random()
    local cv = G * r + hsm
    local wk, wm, wr = random(), random(), random()
    local hswm = ctx.hs * wm
    local Aw = G * wk
    local Bw = pub * wk + hswm
    local Cw = G * wr + hswm
    local c = ctx.challenge('commitment', commitment_statement(pub, value, cv, Aw, Bw, Cw))
    return {
        value = value,
        cv = cv,
        pi = { c = c, rk = wk - c * k, rm = wm - c * m, rr = wr - c * r, version = ctx.version },
    }
end

local function commitment_fault(pub, theta)
    local value, pi = theta.value, theta.pi
    if luatype(value) ~= 'table' or luatype(pi) ~= 'table' or luatype(value.pos) ~= 'table'
        or luatype(value.neg) ~= 'table' or not theta.cv then
        return 'shape'
    end
    if pi.version ~= ctx.version then return 'version' end
    if not ctx.scalars(pi, { 'c', 'rk', 'rm', 'rr' }) then return 'scalar' end
    local pos, neg = value.pos, value.neg
    local Aw = G * pi.rk + pos.left * pi.c
    local Bw = pub * pi.rk + ctx.hs * pi.rm + pos.right * pi.c
    local Cw = G * pi.rr + ctx.hs * pi.rm + theta.cv * pi.c
    if pi.c ~= ctx.challenge('commitment', commitment_statement(pub, value, theta.cv, Aw, Bw, Cw))
    then
        return 'challenge'
    end
    local expected = negative_of(pos)
    if neg.left ~= expected.left or neg.right ~= expected.right then return 'negative' end
end

-- Knowledge of k, m and r in left = [k]G, right = [k]pub + [m]hs and
-- cv = [r]G + [m]hs, under the key pub. The proof does not bound m.
function ELGAMAL.verify(pub, theta)
    check_public_key(pub, 'ELGAH.verify')
    KOR.assert(luatype(theta) == 'table' and theta.pi, 'ELGAH.verify 1st argument has no proof')
    KOR.assert(theta.value, 'ELGAH.verify 2nd argument has no value')
    local fault = commitment_fault(pub, theta)
    KOR.assert(fault == nil, fault_message('ELGAH.verify', fault, {
        challenge = 'ELGAH.verify: challenge fails',
        negative = 'ELGAH.verify: the negative value is not that of the commitment',
    }))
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

-- The decryption share of a value with the private key of pub, and the proof
-- that both halves were decrypted with that key.
function ELGAMAL.tally(pub, priv, value)
    check_public_key(pub, 'ELGAH.tally')
    KOR.assert(G * priv == pub, 'ELGAH.tally: the private key is not that of the public key')
    return PROOFS.prove_tally(ctx, priv, value)
end

-- The tally must be of this value, by the holder of the key pub.
function ELGAMAL.verify_tally(pub, tally, value)
    check_public_key(pub, 'ELGAH.verify_tally')
    local fault = PROOFS.tally_fault(ctx, value, tally, pub)
    KOR.assert(fault == nil, fault_message('ELGAH.verify_tally', fault, {
        challenge = "ELGAH.verify_tally: challenge fails (not a tally of this value by the"
            .. " key's owner)",
    }))
    return true
end

-- The positive total of a tallied value, when it lies between 1 and max;
-- nothing otherwise.
function ELGAMAL.count(pub, tally, value, max)
    ELGAMAL.verify_tally(pub, tally, value)
    local total = PROOFS.count(ctx.hs, value.pos.right + tally.dec.pos, max or DEFAULT_COUNT_LIMIT)
    if total then return total end
end

return ELGAMAL
