-- Copyright the korrin authors. Licensed under the Apache
-- License, Version 2.0 (the "License"); you may not use this file
-- except in compliance with the License. You may obtain a copy at
-- http://www.apache.org/licenses/LICENSE-2.0 . Distributed on an
-- "AS IS" BASIS, WITHOUT WARRANTIES OR CONDITIONS OF ANY KIND, either
-- express or implied. See the License for its full terms.
--
-- Attribute-based credentials over the pairing groups: the blind issuance
-- and unlinkable proofs of possession of the Coconut scheme, with one
-- private attribute, a one-call issuer key pair { sign, verify }, requests
-- whose ciphertext is `sign` and whose proof's challenge is `pi_s.commit`,
-- and proofs bound to an identifier with a per-identifier nullifier.
--
-- Its second generator hs comes from a domain text of its own, so that no
-- request, credential or proof of the Coconut module holds here.
-- Scalars are BIG values modulo the group order r; [k]P is written P * k.
-- Failed checks raise plain errors; verify_pi_s alone answers with a
-- boolean.

local ABC = { _VERSION = 'crypto_abc.lua 1.0' }

local PROOFS = require_once('crypto_pairing_proofs')

-- The domain text from which hs is derived: a note and the licence notice
-- above. Every party must use this same text, since hs enters every
-- commitment and every challenge.
local DOMAIN = 'To each holder who shows a credential and keeps the rest unsaid.\n'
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

ABC.domain = DOMAIN
ABC.G1 = G1
ABC.G2 = G2
ABC.O = ORDER
ABC.hs = hs
ABC.challenge = PREFIX

local function random() return INT.random() end

-- H(v): the SHA-256 digest of v as a big-endian integer, below 2^256 < r.
local function H(value) return INT.new(sha256(value)) end

local function check(condition, message)
    if not condition then error(message, 3) end
end

-- The Fiat-Shamir challenge of a list of points, bound to the generators.
function ABC.to_challenge(list) return H(PREFIX .. KOR.serialize(list)) end

local to_challenge = ABC.to_challenge

-- Issuer keys -------------------------------------------------------------

function ABC.issuer_keygen()
    local x, y = random(), random()
    return { sign = { x = x, y = y }, verify = { alpha = G2 * x, beta = G2 * y } }
end

ABC.aggregate_keys = PROOFS.aggregate_keys

-- Credential request --------------------------------------------------------

-- Proof of knowledge of k, r and m in sign.a = [k]G1,
-- sign.b = [k]gamma + [m]commit and commit = [r]G1 + [m]hs.
local function make_pi_s(gamma, commit, k, r, m)
    local wk, wm, wr = random(), random(), random()
    local Aw = G1 * wk
    local Bw = gamma * wk + commit * wm
    local Cw = G1 * wr + hs * wm
    local c = to_challenge({ commit, Aw, Bw, Cw })
    return { commit = c, rk = wk - c * k, rm = wm - c * m, rr = wr - c * r }
end

-- A request for a credential on the attribute H(secret), with the public key
-- [secret]G1 under which the issuers' blind signatures are encrypted.
function ABC.prepare_blind_sign(secret)
    local gamma = G1 * secret
    local m = H(secret)
    local r = random()
    local commit = G1 * r + hs * m
    local k = random()
    local sign = { a = G1 * k, b = gamma * k + commit * m }
    return {
        commit = commit,
        sign = sign,
        pi_s = make_pi_s(gamma, commit, k, r, m),
        public = gamma,
    }
end

-- A request on the point at infinity (a null commitment, key or ciphertext)
-- is refused like a false proof: honest requests never hold one.
function ABC.verify_pi_s(Lambda)
    local sign, pi_s = Lambda.sign, Lambda.pi_s
    local points = { Lambda.commit, sign.a, sign.b, Lambda.public }
    if PROOFS.any_infinite(points) then return false end
    local c = pi_s.commit
    local Aw = sign.a * c + G1 * pi_s.rk
    local Bw = sign.b * c + Lambda.public * pi_s.rk + Lambda.commit * pi_s.rm
    local Cw = Lambda.commit * c + G1 * pi_s.rr + hs * pi_s.rm
    return c == to_challenge({ Lambda.commit, Aw, Bw, Cw })
end

-- Issuance ------------------------------------------------------------------

-- sk is the signing half { x, y } of an issuer key pair, or the whole pair.
function ABC.blind_sign(sk, Lambda)
    check(ABC.verify_pi_s(Lambda), 'Zero knowledge proof does not verify (Lambda.pi_s)')
    if sk.sign then sk = sk.sign end
    local h = Lambda.commit
    return {
        h = h,
        a_tilde = Lambda.sign.a * sk.y,
        b_tilde = h * sk.x + Lambda.sign.b * sk.y,
    }
end

-- Decrypts every blind signature with the requester's key and sums them.
ABC.aggregate_creds = PROOFS.aggregate_creds

-- Proof of possession -------------------------------------------------------

function ABC.prove_cred(verify, sigma, secret)
    local m = H(secret)
    local p = PROOFS.possession(verify, sigma, m)
    local c = to_challenge({ verify.alpha, verify.beta, p.Aw, p.Bw })
    return PROOFS.theta_of(p, c, m)
end

local function single_verifier(vk)
    if luatype(vk) == 'table' and #vk == 1 then return vk[1] end
    return vk
end

local function check_verify_arguments(vk, Theta, caller)
    check(luatype(vk) == 'table' and vk.alpha and vk.beta, caller .. ' called with empty verifier')
    check(Theta, caller .. ' called with empty proof')
end

function ABC.verify_cred(verify, Theta)
    verify = single_verifier(verify)
    check_verify_arguments(verify, Theta, 'ABC.verify_cred')
    local Aw, Bw = PROOFS.recomputed(verify, Theta)
    check(Theta.pi_v.c == to_challenge({ verify.alpha, verify.beta, Aw, Bw }),
        'Credential proof does not verify (wrong challenge)')
    check(not Theta.sigma_prime.h_prime:isinf(),
        'Credential proof does not verify (sigma.h is infinite)')
    check(PROOFS.pairing_holds(Theta),
        'Credential proof does not verify (miller loop error)')
    return true
end

-- Proof bound to an identifier ------------------------------------------------

-- Possession, with the nullifier zeta = [m]U of the identifier's point U:
-- the same for every proof of one holder on one identifier, unlinkable
-- across identifiers.
function ABC.prove_cred_uid(vk, sigma, secret, uid)
    local m = H(secret)
    local U = ECP.hashtopoint(uid)
    local p = PROOFS.possession(vk, sigma, m)
    local zeta = U * m
    local Cw = U * p.w.m
    local c = to_challenge({ vk.alpha, vk.beta, p.Aw, p.Bw, Cw })
    return PROOFS.theta_of(p, c, m), zeta
end

function ABC.verify_cred_uid(vk, theta, zeta, uid)
    check_verify_arguments(vk, theta, 'ABC.verify_cred_uid')
    -- zeta = [m]U is the point at infinity only for a null attribute.
    check(zeta and not zeta:isinf(), 'verify_cred_petition: zeta is the point at infinity')
    local U = ECP.hashtopoint(uid)
    local Aw, Bw = PROOFS.recomputed(vk, theta)
    local Cw = U * theta.pi_v.rm + zeta * theta.pi_v.c
    check(theta.pi_v.c == to_challenge({ vk.alpha, vk.beta, Aw, Bw, Cw }),
        'verify_cred_petition: invalid challenge')
    check(not theta.sigma_prime.h_prime:isinf(),
        'verify_cred_petition: sigma_prime.h points at infinite')
    check(PROOFS.pairing_holds(theta), 'verify_cred_petition: miller loop fails')
    return true
end

return ABC
