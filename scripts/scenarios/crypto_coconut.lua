-- Copyright the korrin authors. Licensed under the Apache
-- License, Version 2.0 (the "License"); you may not use this file
-- except in compliance with the License. You may obtain a copy at
-- http://www.apache.org/licenses/LICENSE-2.0 . Distributed on an
-- "AS IS" BASIS, WITHOUT WARRANTIES OR CONDITIONS OF ANY KIND, either
-- express or implied. See the License for its full terms.
--
-- Coconut credentials over the pairing groups: one private attribute (the
-- holder's secret), blind issuance by one or more issuers, re-randomised
-- proofs of possession, and anonymous petitions (a proof bound to a petition
-- with a per-petition nullifier, an encrypted yes/no vote with a proof that it
-- is 0 or 1, the owner's tally and the count).
--
-- Scalars are BIG values modulo the group order r; [k]P is written P * k.
-- The checking functions stop the run through KOR.assert; verify_pi_s alone
-- answers with a boolean. Points that arrive as bytes have already passed the
-- subgroup check of ECP.new and ECP2.new.

-- hs is the context's, worked out when first read.
local COCONUT = setmetatable({ _VERSION = 'crypto_coconut.lua 2.0' }, {
    __index = function(t, key) if key == 'hs' then return rawget(t, 'context').hs end end,
})

local CONTEXT = require_once('crypto_scheme_context')
local PROOFS = require_once('crypto_pairing_proofs')

-- The domain text from which the second generator hs is derived: a
-- dedication and the licence notice above. Every party of a deployment must
-- use this same text, since hs enters every commitment and every challenge.
local DOMAIN = 'To all who sign once and stay unnamed.\n'
    .. 'Copyright the korrin authors. Licensed under the Apache\n'
    .. 'License, Version 2.0 (the "License"); you may not use this file\n'
    .. 'except in compliance with the License. You may obtain a copy at\n'
    .. 'http://www.apache.org/licenses/LICENSE-2.0 . Distributed on an\n'
    .. '"AS IS" BASIS, WITHOUT WARRANTIES OR CONDITIONS OF ANY KIND, either\n'
    .. 'express or implied. See the License for its full terms.\n'

local ctx = CONTEXT.new('crypto_coconut', DOMAIN)
local G1, G2 = ctx.G1, ctx.G2
local random, H = ctx.random, ctx.H
local ONE = INT.new(1)

COCONUT.context = ctx
COCONUT.domain = DOMAIN
COCONUT.G1 = G1
COCONUT.G2 = G2
COCONUT.O = ctx.O
COCONUT.version = ctx.version

-- The largest total that count_signatures_petition recognises.
local COUNT_LIMIT = 1000

-- The challenge of the proof named proof over its statement and witnesses.
COCONUT.to_challenge = ctx.challenge

local fault_message = CONTEXT.fault_message

-- Issuer keys -------------------------------------------------------------

function COCONUT.ca_keygen()
    local x, y = random(), random()
    return { x = x, y = y }, { alpha = G2 * x, beta = G2 * y }
end

COCONUT.aggregate_keys = PROOFS.aggregate_keys

-- Credential request --------------------------------------------------------

-- The request for a credential on H(secret) under the requester's key gamma.
function COCONUT.prepare_blind_sign(gamma, secret)
    local request = PROOFS.request(ctx, gamma, H(secret))
    return {
        commit = request.commit,
        c = { a = request.a, b = request.b },
        pi_s = request.pi,
        public = gamma,
    }
end

-- The first fault of a request ('version', 'scalar', 'infinite',
-- 'challenge'), or nothing.
function COCONUT.pi_s_fault(Lambda)
    if luatype(Lambda) ~= 'table' or luatype(Lambda.c) ~= 'table' then return 'shape' end
    return PROOFS.request_fault(ctx, Lambda.public, Lambda.commit, Lambda.c.a, Lambda.c.b,
        Lambda.pi_s)
end

function COCONUT.verify_pi_s(Lambda) return COCONUT.pi_s_fault(Lambda) == nil end

-- Issuance ------------------------------------------------------------------

function COCONUT.blind_sign(sk, Lambda)
    local fault = COCONUT.pi_s_fault(Lambda)
    local base = 'Zero knowledge proof does not verify (Lambda.pi_s)'
    KOR.assert(fault == nil, fault_message(base, fault, {}))
    return PROOFS.blind_sign(ctx, sk, Lambda.public, Lambda.commit, Lambda.c.a, Lambda.c.b)
end

-- Decrypts every blind signature with the requester's key and sums them.
COCONUT.aggregate_creds = PROOFS.aggregate_creds

-- Proof of possession -------------------------------------------------------

local function check_proof_arguments(vk, sigma, secret, caller)
    KOR.assert(vk and vk.alpha and vk.beta, caller .. ' called with empty verifier')
    KOR.assert(sigma, caller .. ' called with empty credential')
    KOR.assert(secret, caller .. ' called with empty secret')
end

function COCONUT.prove_creds(vk, sigma, secret)
    check_proof_arguments(vk, sigma, secret, 'COCONUT.prove_creds')
    return PROOFS.prove_possession(ctx, 'possession', vk, sigma, H(secret))
end

local function single_verifier(vk)
    if luatype(vk) == 'table' and #vk == 1 then return vk[1] end
    return vk
end

local POSSESSION_FAULTS = {
    challenge = 'Credential proof does not verify (wrong challenge)',
    infinite = 'Credential proof does not verify (sigma.h is infinite)',
    pairing = 'Credential proof does not verify (miller loop error)',
}

function COCONUT.verify_creds(vk, Theta)
    KOR.assert(vk, 'COCONUT.verify_creds called with empty verifier')
    KOR.assert(Theta, 'COCONUT.verify_creds valled with empty proof')
    vk = single_verifier(vk)
    KOR.assert(vk.alpha and vk.beta, 'COCONUT.verify_creds called with empty verifier')
    local fault = PROOFS.possession_fault(ctx, 'possession', vk, Theta)
    KOR.assert(fault == nil, fault_message('Credential proof does not verify', fault,
        POSSESSION_FAULTS))
    return true
end

-- Petition proof: possession bound to a petition ----------------------------

-- The point of a petition identifier, from which the nullifiers come.
function COCONUT.petition_point(uid) return ctx.hash_to_g1('petition', uid) end

function COCONUT.prove_cred_petition(vk, sigma, secret, uid)
    check_proof_arguments(vk, sigma, secret, 'COCONUT.prove_cred_petition')
    local m = H(secret)
    local U = COCONUT.petition_point(uid)
    local zeta = U * m
    local Theta = PROOFS.prove_possession(ctx, 'petition', vk, sigma, m, U, { uid, zeta })
    return Theta, zeta
end

local PETITION_FAULTS = {
    challenge = 'verify_cred_petition: invalid challenge',
    infinite = 'verify_cred_petition: sigma_prime.h points at infinite',
    pairing = 'verify_cred_petition: miller loop fails',
}

function COCONUT.verify_cred_petition(vk, Theta, zeta, uid)
    KOR.assert(vk and vk.alpha and vk.beta,
        'COCONUT.verify_cred_petition called with empty verifier')
    KOR.assert(Theta, 'COCONUT.verify_cred_petition called with empty proof')
    -- zeta = [m]U is the point at infinity only for a null attribute.
    KOR.assert(zeta and not zeta:isinf(), 'verify_cred_petition: zeta is the point at infinity')
    local U = COCONUT.petition_point(uid)
    local fault = PROOFS.possession_fault(ctx, 'petition', vk, Theta, U, zeta, { uid, zeta })
    KOR.assert(fault == nil, fault_message('verify_cred_petition', fault, PETITION_FAULTS))
    return true
end

-- Votes ---------------------------------------------------------------------

-- An encryption under the point at infinity is the plain vote.
local function check_owner_key(pub, caller)
    KOR.assert(pub and not pub:isinf(), caller .. ': owner key is the point at infinity')
end

local function vote_statement(pub, scores, cv, Aw, Bw, Cw, Dw)
    local pos, neg = scores.pos, scores.neg
    return { pub, pos.left, pos.right, neg.left, neg.right, cv, Aw, Bw, Cw, Dw }
end

-- The encryption of 1 - m that goes with the encryption pos of m.
local function negative_of(pos)
    return { left = pos.left:negative(), right = pos.right:negative() + ctx.hs }
end

function COCONUT.prove_sign_petition(pub, m)
    check_owner_key(pub, 'prove_sign_petition')
    local k = random()
    local pos = { left = G1 * k, right = pub * k + ctx.hs * m }
    local scores = { pos = pos, neg = negative_of(pos) }
    local r1 = random()
    local r2 = r1 * (ONE - m)
    local cv = G1 * m + ctx.hs * r1
    local wk, wm, wr1, wr2 = random(), random(), random(), random()
    local Aw = G1 * wk
    local Bw = pub * wk + ctx.hs * wm
    local Cw = G1 * wm + ctx.hs * wr1
    local Dw = cv * wm + ctx.hs * wr2
    local c = ctx.challenge('vote', vote_statement(pub, scores, cv, Aw, Bw, Cw, Dw))
    return {
        scores = scores,
        cv = cv,
        pi_vote = {
            c = c, rk = wk - c * k, rm = wm - c * m, rr1 = wr1 - c * r1, rr2 = wr2 - c * r2,
            version = ctx.version,
        },
    }
end

local function vote_fault(pub, vote)
    if luatype(vote) ~= 'table' or luatype(vote.scores) ~= 'table'
        or luatype(vote.pi_vote) ~= 'table' or not vote.cv then
        return 'shape'
    end
    local scores, cv, pi = vote.scores, vote.cv, vote.pi_vote
    if pi.version ~= ctx.version then return 'version' end
    if not ctx.scalars(pi, { 'c', 'rk', 'rm', 'rr1', 'rr2' }) then return 'scalar' end
    local pos, neg = scores.pos, scores.neg
    local Aw = G1 * pi.rk + pos.left * pi.c
    local Bw = pub * pi.rk + ctx.hs * pi.rm + pos.right * pi.c
    local Cw = G1 * pi.rm + ctx.hs * pi.rr1 + cv * pi.c
    local Dw = cv * pi.rm + ctx.hs * pi.rr2 + cv * pi.c
    if pi.c ~= ctx.challenge('vote', vote_statement(pub, scores, cv, Aw, Bw, Cw, Dw)) then
        return 'challenge'
    end
    local expected = negative_of(pos)
    if neg.left ~= expected.left or neg.right ~= expected.right then return 'negative' end
end

-- The equation of Dw holds only when m·(1 − m) = 0: the vote is 0 or 1.
function COCONUT.verify_sign_petition(pub, vote)
    check_owner_key(pub, 'verify_sign_petition')
    local fault = vote_fault(pub, vote)
    KOR.assert(fault == nil, fault_message('verify_sign_petition', fault, {
        challenge = 'verify_sign_petition: challenge fails',
        negative = 'verify_sign_petition: the negative scores are not those of the vote',
    }))
    return true
end

-- Tally and count -----------------------------------------------------------

-- The owner's tally of the scores, with the private key sk.
function COCONUT.prove_tally_petition(sk, scores)
    return PROOFS.prove_tally(ctx, sk, scores)
end

-- The tally must be of these scores, by the holder of the key owner.
function COCONUT.verify_tally_petition(scores, tally, owner)
    KOR.assert(owner and not owner:isinf(),
        'verify_tally_petition: the petition owner key is missing')
    local fault = PROOFS.tally_fault(ctx, scores, tally, owner)
    KOR.assert(fault == nil, fault_message('verify_tally_petition', fault, {
        challenge = "verify_tally_petition: challenge fails (not a tally of these scores"
            .. " by the petition owner's key)",
    }))
    return true
end

-- The numbers of yes and no votes that a tally reveals, each absent when it
-- is 0 or above the limit. The tally is not checked here.
function COCONUT.count_signatures_petition(scores, tally)
    return {
        pos = PROOFS.count(ctx.hs, scores.pos.right + tally.dec.pos, COUNT_LIMIT),
        neg = PROOFS.count(ctx.hs, scores.neg.right + tally.dec.neg, COUNT_LIMIT),
    }
end

return COCONUT
