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

local COCONUT = { _VERSION = 'crypto_coconut.lua 1.1' }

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

-- Computed once: hashing to a point is costly.
local G1 = ECP.generator()
local G2 = ECP2.generator()
local ORDER = ECP.order()
local hs = ECP.hashtopoint(DOMAIN)
local PREFIX = G1:octet() .. G2:octet() .. hs:octet()

COCONUT.domain = DOMAIN
COCONUT.G1 = G1
COCONUT.G2 = G2
COCONUT.O = ORDER
COCONUT.hs = hs
COCONUT.challenge = PREFIX

-- The largest total that count_signatures_petition recognises.
local COUNT_LIMIT = 1000

local function random() return INT.random() end

-- H(v): the SHA-256 digest of v as a big-endian integer, below 2^256 < r.
local function H(value) return INT.new(sha256(value)) end

-- The Fiat-Shamir challenge of a list of points, bound to the generators.
function COCONUT.to_challenge(list) return H(PREFIX .. KOR.serialize(list)) end

local to_challenge = COCONUT.to_challenge

-- Issuer keys -------------------------------------------------------------

function COCONUT.ca_keygen()
    local x, y = random(), random()
    return { x = x, y = y }, { alpha = G2 * x, beta = G2 * y }
end

COCONUT.aggregate_keys = PROOFS.aggregate_keys

-- Credential request --------------------------------------------------------

-- Proof of knowledge of k, r and m in c.a = [k]G1, c.b = [k]gamma + [m]commit
-- and commit = [r]G1 + [m]hs.
local function make_pi_s(gamma, commit, k, r, m)
    local wk, wm, wr = random(), random(), random()
    local Aw = G1 * wk
    local Bw = gamma * wk + commit * wm
    local Cw = G1 * wr + hs * wm
    local c = to_challenge({ commit, Aw, Bw, Cw })
    return { c = c, rk = wk - c * k, rm = wm - c * m, rr = wr - c * r }
end

function COCONUT.prepare_blind_sign(gamma, secret)
    local m = H(secret)
    local r = random()
    local commit = G1 * r + hs * m
    local k = random()
    local c = { a = G1 * k, b = gamma * k + commit * m }
    return { commit = commit, c = c, pi_s = make_pi_s(gamma, commit, k, r, m), public = gamma }
end

-- A request on the point at infinity (a null commitment, key or ciphertext)
-- is refused like a false proof: honest requests never hold one.
function COCONUT.verify_pi_s(Lambda)
    local c, pi_s = Lambda.c, Lambda.pi_s
    if PROOFS.any_infinite({ Lambda.commit, c.a, c.b, Lambda.public }) then return false end
    local Aw = c.a * pi_s.c + G1 * pi_s.rk
    local Bw = c.b * pi_s.c + Lambda.public * pi_s.rk + Lambda.commit * pi_s.rm
    local Cw = Lambda.commit * pi_s.c + G1 * pi_s.rr + hs * pi_s.rm
    return pi_s.c == to_challenge({ Lambda.commit, Aw, Bw, Cw })
end

-- Issuance ------------------------------------------------------------------

function COCONUT.blind_sign(sk, Lambda)
    KOR.assert(COCONUT.verify_pi_s(Lambda), 'Zero knowledge proof does not verify (Lambda.pi_s)')
    local h = Lambda.commit
    return {
        h = h,
        a_tilde = Lambda.c.a * sk.y,
        b_tilde = h * sk.x + Lambda.c.b * sk.y,
    }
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
    local m = H(secret)
    local p = PROOFS.possession(vk, sigma, m)
    local c = to_challenge({ vk.alpha, vk.beta, p.Aw, p.Bw })
    return PROOFS.theta_of(p, c, m)
end

local function single_verifier(vk)
    if luatype(vk) == 'table' and #vk == 1 then return vk[1] end
    return vk
end

function COCONUT.verify_creds(vk, Theta)
    KOR.assert(vk, 'COCONUT.verify_creds called with empty verifier')
    KOR.assert(Theta, 'COCONUT.verify_creds valled with empty proof')
    vk = single_verifier(vk)
    KOR.assert(vk.alpha and vk.beta, 'COCONUT.verify_creds called with empty verifier')
    local Aw, Bw = PROOFS.recomputed(vk, Theta)
    KOR.assert(Theta.pi_v.c == to_challenge({ vk.alpha, vk.beta, Aw, Bw }),
        'Credential proof does not verify (wrong challenge)')
    KOR.assert(not Theta.sigma_prime.h_prime:isinf(),
        'Credential proof does not verify (sigma.h is infinite)')
    KOR.assert(PROOFS.pairing_holds(Theta),
        'Credential proof does not verify (miller loop error)')
    return true
end

-- Petition proof: possession bound to a petition ----------------------------

function COCONUT.prove_cred_petition(vk, sigma, secret, uid)
    check_proof_arguments(vk, sigma, secret, 'COCONUT.prove_cred_petition')
    local m = H(secret)
    local U = ECP.hashtopoint(uid)
    local p = PROOFS.possession(vk, sigma, m)
    local zeta = U * m
    local Cw = U * p.w.m
    local c = to_challenge({ vk.alpha, vk.beta, p.Aw, p.Bw, Cw })
    return PROOFS.theta_of(p, c, m), zeta
end

function COCONUT.verify_cred_petition(vk, Theta, zeta, uid)
    KOR.assert(vk and vk.alpha and vk.beta,
        'COCONUT.verify_cred_petition called with empty verifier')
    KOR.assert(Theta, 'COCONUT.verify_cred_petition called with empty proof')
    -- zeta = [m]U is the point at infinity only for a null attribute.
    KOR.assert(zeta and not zeta:isinf(), 'verify_cred_petition: zeta is the point at infinity')
    local U = ECP.hashtopoint(uid)
    local Aw, Bw = PROOFS.recomputed(vk, Theta)
    local Cw = U * Theta.pi_v.rm + zeta * Theta.pi_v.c
    KOR.assert(Theta.pi_v.c == to_challenge({ vk.alpha, vk.beta, Aw, Bw, Cw }),
        'verify_cred_petition: invalid challenge')
    KOR.assert(not Theta.sigma_prime.h_prime:isinf(),
        'verify_cred_petition: sigma_prime.h points at infinite')
    KOR.assert(PROOFS.pairing_holds(Theta), 'verify_cred_petition: miller loop fails')
    return true
end

-- Votes ---------------------------------------------------------------------

-- An encryption under the point at infinity is the plain vote.
local function check_owner_key(pub, caller)
    KOR.assert(pub and not pub:isinf(), caller .. ': owner key is the point at infinity')
end

function COCONUT.prove_sign_petition(pub, m)
    check_owner_key(pub, 'prove_sign_petition')
    local k = random()
    local pos = { left = G1 * k, right = pub * k + hs * m }
    local neg = { left = pos.left:negative(), right = pos.right:negative() + hs }
    local r1 = random()
    local r2 = r1 * (INT.new(1) - m)
    local cv = G1 * m + hs * r1
    local wk, wm, wr1, wr2 = random(), random(), random(), random()
    local Aw = G1 * wk
    local Bw = pub * wk + hs * wm
    local Cw = G1 * wm + hs * wr1
    local Dw = cv * wm + hs * wr2
    local c = to_challenge({ pos.left, pos.right, cv, Aw, Bw, Cw, Dw }) % ORDER
    return {
        scores = { pos = pos, neg = neg },
        cv = cv,
        pi_vote = {
            c = c, rk = wk - c * k, rm = wm - c * m, rr1 = wr1 - c * r1, rr2 = wr2 - c * r2,
        },
    }
end

-- The equation of Dw holds only when m·(1 − m) = 0: the vote is 0 or 1.
function COCONUT.verify_sign_petition(pub, vote)
    check_owner_key(pub, 'verify_sign_petition')
    local pos, cv, pi = vote.scores.pos, vote.cv, vote.pi_vote
    local Aw = G1 * pi.rk + pos.left * pi.c
    local Bw = pub * pi.rk + hs * pi.rm + pos.right * pi.c
    local Cw = G1 * pi.rm + hs * pi.rr1 + cv * pi.c
    local Dw = cv * pi.rm + hs * pi.rr2 + cv * pi.c
    KOR.assert(pi.c == to_challenge({ pos.left, pos.right, cv, Aw, Bw, Cw, Dw }),
        'verify_sign_petition: challenge fails')
    return true
end

-- Tally and count -----------------------------------------------------------

function COCONUT.prove_tally_petition(sk, scores)
    return PROOFS.prove_tally(sk, scores, to_challenge)
end

function COCONUT.verify_tally_petition(scores, tally)
    KOR.assert(PROOFS.tally_holds(scores, tally, to_challenge),
        'verify_tally_petition: challenge fails')
    return true
end

function COCONUT.count_signatures_petition(scores, tally)
    local count = PROOFS.multiples_counter(hs, COUNT_LIMIT)
    return {
        pos = count(scores.pos.right + tally.dec.pos),
        neg = count(scores.neg.right + tally.dec.neg),
    }
end

return COCONUT
