--! conf: debug=0,memmanager=lw,rngseed=hex:5b0e7d2a4c6f8193b5d7f9e1c3a5b7d90f2e4c6a8b0d1f3e5c7a9b1d3f5e7c9a5b0e7d2a4c6f8193b5d7f9e1c3a5b7d90f2e4c6a8b0d1f3e5c7a9b1d3f5e7c9a
-- The ABC credential library: its constants, requests and their refusals,
-- issuance by one and by two issuers, proofs of possession and proofs bound
-- to an identifier, and the separation from the Coconut module: neither
-- verifies what the other made. Failed checks are plain errors.
-- Random values come from the generator seeded on the first line.
local A = require('crypto_abc')
local C = require('crypto_coconut')

local G1, G2 = ECP.generator(), ECP2.generator()
local ONE = INT.new(1)
local inf = ECP.infinity()

-- Constants ---------------------------------------------------------------

assert(A._VERSION == 'crypto_abc.lua 2.0' and A.version == 2)
assert(#A.domain == 436, 'domain text of 436 bytes: ' .. #A.domain)
local lines = 0
for line in string.gmatch(A.domain, '([^\n]*)\n') do
    assert(not string.find(line, '[^\32-\126]'), 'printable ASCII: ' .. line)
    lines = lines + 1
end
assert(lines == 7 and string.sub(A.domain, -1) == '\n', 'a note and six lines of notice')
assert(string.sub(A.domain, -371) == string.sub(C.domain, -371), 'the licence notice')
local E = require('crypto_elgamal')
assert(A.hs == ECP.hashtopoint(A.domain), 'hs is the hash of the domain text')
assert(A.hs ~= C.hs and A.hs ~= E.hs and A.hs ~= G1, 'a domain of its own')
assert(A.G1 == G1 and A.G2 == G2 and A.O == ECP.order())
-- The challenge: the proof's tag of the ABC scheme, the generators with
-- ABC's hs and the values, each after its length in four bytes.
local function framed(bytes) return OCTET.from_hex(string.format('%08x', #bytes)) .. bytes end
local P, Q = ECP.random(), ECP.random()
assert(A.to_challenge('request', { P, Q }) == INT.new(sha256(
    framed(OCTET.from_string('crypto_abc/request/2')) .. framed(G1:octet()) .. framed(G2:octet())
    .. framed(A.hs:octet()) .. framed(P:octet()) .. framed(Q:octet()))))
assert(A.to_challenge('request', { P, Q }) ~= C.to_challenge('request', { P, Q }))

-- Issuer keys and requests --------------------------------------------------

local issuer = A.issuer_keygen()
assert(issuer.verify.alpha == G2 * issuer.sign.x and issuer.verify.beta == G2 * issuer.sign.y)

local d = INT.random()
local Lambda = A.prepare_blind_sign(d)
assert(Lambda.public == G1 * d, 'the public key is computed from the secret')
assert(A.verify_pi_s(Lambda) == true)

local tampered = {
    { { 'commit' }, Lambda.commit + G1 },
    { { 'sign', 'a' }, Lambda.sign.a + G1 },
    { { 'sign', 'b' }, Lambda.sign.b + G1 },
    { { 'public' }, Lambda.public + G1 },
    { { 'pi_s', 'commit' }, Lambda.pi_s.commit + ONE },
    { { 'pi_s', 'rk' }, Lambda.pi_s.rk + ONE },
    { { 'pi_s', 'rm' }, Lambda.pi_s.rm + ONE },
    { { 'pi_s', 'rr' }, Lambda.pi_s.rr + ONE },
    { { 'pi_s', 'rm' }, Lambda.pi_s.rm + A.O },
    { { 'pi_s', 'version' }, nil },
    { { 'commit' }, inf },
    { { 'sign', 'b' }, inf },
    { { 'public' }, inf },
}
for _, t in ipairs(tampered) do
    local bad = with(Lambda, t[1], t[2])
    assert(A.verify_pi_s(bad) == false, 'changed ' .. table.concat(t[1], '.'))
    fails('Zero knowledge proof does not verify (Lambda.pi_s)', A.blind_sign, issuer.sign, bad)
end

-- One issuer ----------------------------------------------------------------

local blind = A.blind_sign(issuer.sign, Lambda)
-- The issuer signs a point hashed from the commitment, not the commitment.
assert(blind.h ~= Lambda.commit and not blind.h:isinf())
assert(blind.h == A.context.hash_to_g1('request/h', Lambda.commit))
local sigma = A.aggregate_creds(d, { blind })
-- The decrypted signature is [x + m·y]h, m being the attribute H(d).
assert(sigma.s == sigma.h * (issuer.sign.x + INT.new(sha256(d)) * issuer.sign.y % A.O))
local whole = A.aggregate_creds(d, { A.blind_sign(issuer, Lambda) })
assert(whole.s == sigma.s, 'the whole key pair signs as its signing half')

local vk = issuer.verify
local Theta = A.prove_cred(vk, sigma, d)
assert(A.verify_cred(vk, Theta) == true)
assert(A.verify_cred({ vk }, Theta) == true, 'a verifier in an array of one')
local again = A.prove_cred(vk, sigma, d)
assert(A.verify_cred(vk, again) and again.kappa ~= Theta.kappa and again.nu ~= Theta.nu)

local other = A.issuer_keygen()
fails('Credential proof does not verify (wrong challenge)', A.verify_cred, other.verify, Theta)
for _, r in ipairs({ { { 'pi_v', 'rm' }, Theta.pi_v.rm + ONE }, { { 'nu' }, Theta.nu + G1 },
    { { 'sigma_prime', 's_prime' }, Theta.sigma_prime.s_prime + G1 } }) do
    fails('Credential proof does not verify (wrong challenge)', A.verify_cred, vk,
        with(Theta, r[1], r[2]))
end
fails('Credential proof does not verify: a response is not below the group order', A.verify_cred,
    vk, with(Theta, { 'pi_v', 'rr' }, Theta.pi_v.rr + A.O))
fails('Credential proof does not verify (miller loop error)', A.verify_cred, vk,
    A.prove_cred(vk, sigma, INT.random()))
fails('Credential proof does not verify (sigma.h is infinite)', A.verify_cred, vk,
    A.prove_cred(vk, { h = inf, s = inf }, d))
fails('ABC.verify_cred called with empty verifier', A.verify_cred, nil, Theta)
fails('ABC.verify_cred called with empty verifier', A.verify_cred, { vk, vk }, Theta)
fails('ABC.verify_cred called with empty proof', A.verify_cred, vk, nil)

-- Two issuers: one credential for the sum of their keys.
local both = A.aggregate_keys({ vk, other.verify })
assert(both.alpha == vk.alpha + other.verify.alpha and both.beta == vk.beta + other.verify.beta)
local joint = A.aggregate_creds(d, { blind, A.blind_sign(other.sign, Lambda) })
assert(A.verify_cred(both, A.prove_cred(both, joint, d)))
fails('Credential proof does not verify (miller loop error)', A.verify_cred, both,
    A.prove_cred(both, sigma, d))

-- Proofs bound to an identifier --------------------------------------------

local uid = OCTET.from_string('library_card')
local Theta_u, zeta = A.prove_cred_uid(vk, sigma, d, uid)
assert(A.verify_cred_uid(vk, Theta_u, zeta, uid) == true)
local _, zeta_again = A.prove_cred_uid(vk, sigma, d, uid)
assert(zeta_again == zeta, 'one nullifier per holder and identifier')
local other_uid = OCTET.from_string('gym_pass')
local _, zeta_other = A.prove_cred_uid(vk, sigma, d, other_uid)
assert(zeta_other ~= zeta, 'another identifier, another nullifier')
fails('verify_cred_petition: invalid challenge', A.verify_cred_uid, vk, Theta_u, zeta, other_uid)
fails('verify_cred_petition: invalid challenge', A.verify_cred_uid, other.verify, Theta_u, zeta,
    uid)
fails('verify_cred_petition: invalid challenge', A.verify_cred_uid, vk, Theta_u, zeta_other, uid)
-- Anyone can solve [rm]U' + [c]zeta' = [rm]U + [c]zeta for the nullifier
-- zeta' of another identifier; the same proof would then lend a second book.
-- The identifier and the nullifier are in the challenge, so it does not.
local function solved_zeta(theta, z, from, to)
    local c, rm = theta.pi_v.c, theta.pi_v.rm
    local Cw = A.context.hash_to_g1('uid', from) * rm + z * c
    return (Cw - A.context.hash_to_g1('uid', to) * rm) * c:modinv(A.O)
end
fails('verify_cred_petition: invalid challenge', A.verify_cred_uid, vk, Theta_u,
    solved_zeta(Theta_u, zeta, uid, other_uid), other_uid)
fails('verify_cred_petition: a response is not below the group order', A.verify_cred_uid, vk,
    with(Theta_u, { 'pi_v', 'rm' }, Theta_u.pi_v.rm + A.O), zeta, uid)
fails('verify_cred_petition: zeta is the point at infinity', A.verify_cred_uid, vk, Theta_u, inf,
    uid)
local void, void_zeta = A.prove_cred_uid(vk, { h = inf, s = inf }, d, uid)
fails('verify_cred_petition: sigma_prime.h points at infinite', A.verify_cred_uid, vk, void,
    void_zeta, uid)
local wrong, wrong_zeta = A.prove_cred_uid(vk, sigma, INT.random(), uid)
fails('verify_cred_petition: miller loop fails', A.verify_cred_uid, vk, wrong, wrong_zeta, uid)
fails('ABC.verify_cred_uid called with empty proof', A.verify_cred_uid, vk, nil, zeta, uid)

-- Coconut and ABC apart -----------------------------------------------------

-- A Coconut credential and proof, whose records have the same fields as
-- ABC's: the pairing holds, the challenge (bound to Coconut's hs) does not.
local c_sk, c_vk = C.ca_keygen()
local c_request = C.prepare_blind_sign(G1 * d, d)
local c_sigma = C.aggregate_creds(d, { C.blind_sign(c_sk, c_request) })
local c_Theta = C.prove_creds(c_vk, c_sigma, d)
assert(C.verify_creds(c_vk, c_Theta))
fails('Credential proof does not verify (wrong challenge)', A.verify_cred, c_vk, c_Theta)
fails('Credential proof does not verify (wrong challenge)', C.verify_creds, vk, Theta)
-- The Coconut request in ABC's layout is no ABC request either.
local renamed = {
    commit = c_request.commit,
    sign = c_request.c,
    public = c_request.public,
    pi_s = {
        commit = c_request.pi_s.c, rk = c_request.pi_s.rk, rm = c_request.pi_s.rm,
        rr = c_request.pi_s.rr, version = c_request.pi_s.version,
    },
}
assert(A.verify_pi_s(renamed) == false, 'a Coconut request under ABC')
local c_uid_Theta, c_zeta = C.prove_cred_petition(c_vk, c_sigma, d, uid)
fails('verify_cred_petition: invalid challenge', A.verify_cred_uid, c_vk, c_uid_Theta, c_zeta, uid)
print('abc scheme: issuance, proofs and the separation from Coconut as expected')
