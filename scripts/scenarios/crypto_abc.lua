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

-- hs is the context's, worked out when first read.
local ABC = setmetatable({ _VERSION = 'crypto_abc.lua 2.0' }, {
    __index = function(t, key) if key == 'hs' then return rawget(t, 'context').hs end end,
})

local CONTEXT = require_once('crypto_scheme_context')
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

local ctx = CONTEXT.new('crypto_abc', DOMAIN)
local G1, G2 = ctx.G1, ctx.G2
local random, H = ctx.random, ctx.H

ABC.context = ctx
ABC.domain = DOMAIN
ABC.G1 = G1
ABC.G2 = G2
ABC.O = ctx.O
ABC.version = ctx.version

local function check(condition, message)
    if not condition then error(message, 3) end
end

local fault_message = CONTEXT.fault_message

-- The challenge of the proof named proof over its statement and witnesses.
ABC.to_challenge = ctx.challenge

-- Issuer keys -------------------------------------------------------------

function ABC.issuer_keygen()
    local x, y = random(), random()
    return { sign = { x = x, y = y }, verify = { alpha = G2 * x, beta = G2 * y } }
end

ABC.aggregate_keys = PROOFS.aggregate_keys

-- Credential request --------------------------------------------------------

-- A request for a credential on the attribute H(secret), with the public key
-- [secret]G1 under which the issuers' blind signatures are encrypted.
function ABC.prepare_blind_sign(secret)
    local gamma = G1 * secret
    local request = PROOFS.request(ctx, gamma, H(secret))
    local pi = request.pi
    return {
        commit = request.commit,
        sign = { a = request.a, b = request.b },
        pi_s = { commit = pi.c, rk = pi.rk, rm = pi.rm, rr = pi.rr, version = pi.version },
        public = gamma,
    }
end

local function request_fault(Lambda)
    if luatype(Lambda) ~= 'table' or luatype(Lambda.sign) ~= 'table'
        or luatype(Lambda.pi_s) ~= 'table' then
        return 'shape'
    end
    local pi_s = Lambda.pi_s
    local pi = { c = pi_s.commit, rk = pi_s.rk, rm = pi_s.rm, rr = pi_s.rr, version = pi_s.version }
    return PROOFS.request_fault(ctx, Lambda.public, Lambda.commit, Lambda.sign.a, Lambda.sign.b, pi)
end

function ABC.verify_pi_s(Lambda) return request_fault(Lambda) == nil end

-- Issuance ------------------------------------------------------------------

-- sk is the signing half { x, y } of an issuer key pair, or the whole pair.
function ABC.blind_sign(sk, Lambda)
    local fault = request_fault(Lambda)
    check(fault == nil,
        fault_message('Zero knowledge proof does not verify (Lambda.pi_s)', fault, {}))
    if sk.sign then sk = sk.sign end
    return PROOFS.blind_sign(ctx, sk, Lambda.public, Lambda.commit, Lambda.sign.a, Lambda.sign.b)
end

-- Decrypts every blind signature with the requester's key and sums them.
ABC.aggregate_creds = PROOFS.aggregate_creds

-- Proof of possession -------------------------------------------------------

function ABC.prove_cred(verify, sigma, secret)
    return PROOFS.prove_possession(ctx, 'possession', verify, sigma, H(secret))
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
    local fault = PROOFS.possession_fault(ctx, 'possession', verify, Theta)
    check(fault == nil, fault_message('Credential proof does not verify', fault, {
        challenge = 'Credential proof does not verify (wrong challenge)',
        infinite = 'Credential proof does not verify (sigma.h is infinite)',
        pairing = 'Credential proof does not verify (miller loop error)',
    }))
    return true
end

-- Proof bound to an identifier ------------------------------------------------

-- The point of an identifier, from which the nullifiers come.
local function uid_point(uid) return ctx.hash_to_g1('uid', uid) end

-- Possession, with the nullifier zeta = [m]U of the identifier's point U:
-- the same for every proof of one holder on one identifier, unlinkable
-- across identifiers.
function ABC.prove_cred_uid(vk, sigma, secret, uid)
    local m = H(secret)
    local U = uid_point(uid)
    local zeta = U * m
    return PROOFS.prove_possession(ctx, 'uid', vk, sigma, m, U, { uid, zeta }), zeta
end

function ABC.verify_cred_uid(vk, theta, zeta, uid)
    check_verify_arguments(vk, theta, 'ABC.verify_cred_uid')
    -- zeta = [m]U is the point at infinity only for a null attribute.
    check(zeta and not zeta:isinf(), 'verify_cred_petition: zeta is the point at infinity')
    local fault = PROOFS.possession_fault(ctx, 'uid', vk, theta, uid_point(uid), zeta, { uid, zeta })
    check(fault == nil, fault_message('verify_cred_petition', fault, {
        challenge = 'verify_cred_petition: invalid challenge',
        infinite = 'verify_cred_petition: sigma_prime.h points at infinite',
        pairing = 'verify_cred_petition: miller loop fails',
    }))
    return true
end

return ABC
