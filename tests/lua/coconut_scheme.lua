--! conf: debug=0,memmanager=lw,rngseed=hex:07fdc55289fedd4043ae270ef7f2f941f6b6ea7eebc7abb4b1baaf6222f0736f07fdc55289fedd4043ae270ef7f2f941f6b6ea7eebc7abb4b1baaf6222f0736f
-- The credential scheme alone: its constants, the challenge, requests and
-- blind signatures by one and by two issuers, proofs of possession and their
-- refusals, petition proofs and nullifiers, votes, the tally and the count.
-- Random values come from the generator seeded on the first line.
local C = require('crypto_coconut')

local G1, G2 = ECP.generator(), ECP2.generator()
local ONE = INT.new(1)

-- Constants ---------------------------------------------------------------

assert(C._VERSION == 'crypto_coconut.lua 2.0' and C.version == 2)
assert(#C.domain == 410, 'domain text of 410 bytes: ' .. #C.domain)
local lines = 0
for line in string.gmatch(C.domain, '([^\n]*)\n') do
    assert(not string.find(line, '[^\32-\126]'), 'printable ASCII: ' .. line)
    lines = lines + 1
end
assert(lines == 7 and string.sub(C.domain, -1) == '\n', 'a dedication and six lines of notice')
assert(C.G1 == G1 and C.G2 == G2 and C.O == ECP.order())
assert(C.hs == ECP.hashtopoint(C.domain), 'hs is the hash of the domain text')
assert(not C.hs:isinf() and C.hs ~= G1)

-- The challenge: SHA-256 of the proof's tag, the generators and the values,
-- each after its length in four bytes.
local function framed(bytes) return OCTET.from_hex(string.format('%08x', #bytes)) .. bytes end
local P, Q = ECP.random(), ECP.random()
local c = C.to_challenge('request', { P, Q, INT.new(7), OCTET.from_string('uid') })
local message = framed(OCTET.from_string('crypto_coconut/request/2')) .. framed(G1:octet())
    .. framed(G2:octet()) .. framed(C.hs:octet()) .. framed(P:octet()) .. framed(Q:octet())
    .. framed(INT.new(7):octet()) .. framed(OCTET.from_string('uid'))
assert(c == INT.new(sha256(message)))
assert(c:bits() <= 256 and c < C.O)
assert(c ~= C.to_challenge('request', { Q, P, INT.new(7), OCTET.from_string('uid') }),
    'the order of the list counts')
assert(c ~= C.to_challenge('possession', { P, Q, INT.new(7), OCTET.from_string('uid') }),
    'the proof named counts')
-- Lengths keep values apart: bytes moved from one value to the next change it.
assert(C.to_challenge('x', { OCTET.from_hex('0102'), OCTET.from_hex('03') })
    ~= C.to_challenge('x', { OCTET.from_hex('01'), OCTET.from_hex('0203') }))

-- Requests ----------------------------------------------------------------

local d = INT.random()
local gamma = G1 * d
local Lambda = C.prepare_blind_sign(gamma, d)
assert(C.verify_pi_s(Lambda), 'a fresh request verifies')
assert(Lambda.public == gamma)

-- Any point or scalar changed: the proof no longer holds.
local tampered = {
    { { 'commit' }, Lambda.commit + G1 },
    { { 'c', 'a' }, Lambda.c.a + G1 },
    { { 'c', 'b' }, Lambda.c.b + G1 },
    { { 'public' }, Lambda.public + G1 },
    { { 'pi_s', 'c' }, Lambda.pi_s.c + ONE },
    { { 'pi_s', 'rk' }, Lambda.pi_s.rk + ONE },
    { { 'pi_s', 'rm' }, Lambda.pi_s.rm + ONE },
    { { 'pi_s', 'rr' }, Lambda.pi_s.rr + ONE },
    -- The same scalars unreduced: equal modulo r, refused all the same.
    { { 'pi_s', 'rk' }, Lambda.pi_s.rk + C.O },
    { { 'pi_s', 'rm' }, Lambda.pi_s.rm + C.O },
    { { 'pi_s', 'rr' }, Lambda.pi_s.rr + C.O },
    { { 'pi_s', 'version' }, nil },
    { { 'pi_s', 'version' }, 1 },
    { { 'commit' }, ECP.infinity() },
    { { 'c', 'a' }, ECP.infinity() },
    { { 'public' }, ECP.infinity() },
}
local sk, vk = C.ca_keygen()
for _, t in ipairs(tampered) do
    local bad = with(Lambda, t[1], t[2])
    assert(not C.verify_pi_s(bad), 'changed ' .. table.concat(t[1], '.'))
    fails('Zero knowledge proof does not verify (Lambda.pi_s)', C.blind_sign, sk, bad)
end
fails('Zero knowledge proof does not verify (Lambda.pi_s): made by another version of the scheme',
    C.blind_sign, sk, with(Lambda, { 'pi_s', 'version' }, nil))
fails('Zero knowledge proof does not verify (Lambda.pi_s): a response is not below the group order',
    C.blind_sign, sk, with(Lambda, { 'pi_s', 'rm' }, Lambda.pi_s.rm + C.O))

-- A request whose proof holds for m = 0 and a null commitment and
-- ciphertext is refused all the same.
local k = INT.random()
local inf = ECP.infinity()
local null = { commit = inf, c = { a = G1 * k, b = inf }, public = inf }
null.pi_s = { c = INT.new(0), rk = INT.new(0), rm = INT.new(0), rr = INT.new(0), version = 2 }
assert(not C.verify_pi_s(null))

-- One issuer --------------------------------------------------------------

assert(vk.alpha == G2 * sk.x and vk.beta == G2 * sk.y)
local sigma_tilde = C.blind_sign(sk, Lambda)
-- The issuer signs a point hashed from the commitment, not the commitment.
assert(sigma_tilde.h ~= Lambda.commit and not sigma_tilde.h:isinf())
assert(sigma_tilde.h == C.context.hash_to_g1('request/h', Lambda.commit))
assert(sigma_tilde.h ~= ECP.hashtopoint(Lambda.commit), 'hashed under the tag of the scheme')
local sigma = C.aggregate_creds(d, { sigma_tilde })
assert(sigma.h == sigma_tilde.h)
-- The decrypted signature is [x + m·y]h.
assert(sigma.s == sigma.h * (sk.x + INT.new(sha256(d)) * sk.y % C.O))
-- Two signatures of one request differ (the reply is re-randomised) and
-- decrypt to the same credential.
local sigma_tilde2 = C.blind_sign(sk, Lambda)
assert(sigma_tilde2.a_tilde ~= sigma_tilde.a_tilde and sigma_tilde2.h == sigma_tilde.h)
assert(C.aggregate_creds(d, { sigma_tilde2 }).s == sigma.s)

local Theta = C.prove_creds(vk, sigma, d)
assert(C.verify_creds(vk, Theta) == true)
assert(C.verify_creds({ vk }, Theta) == true, 'a verifier in an array of one')

local Theta2 = C.prove_creds(vk, sigma, d)
assert(C.verify_creds(vk, Theta2))
for _, path in ipairs({ { 'kappa' }, { 'nu' }, { 'sigma_prime', 'h_prime' },
    { 'sigma_prime', 's_prime' }, { 'pi_v', 'c' }, { 'pi_v', 'rm' }, { 'pi_v', 'rr' } }) do
    local a, b = Theta, Theta2
    for _, key in ipairs(path) do a, b = a[key], b[key] end
    assert(a ~= b, 'two proofs differ in ' .. table.concat(path, '.'))
end

local _, other_vk = C.ca_keygen()
fails('Credential proof does not verify (wrong challenge)', C.verify_creds, other_vk, Theta)
-- Every value of the proof is in its challenge: none can be changed, not even
-- those that the pairing equation alone would let through together.
local rewritten = {
    { { 'kappa' }, Theta.kappa + G2 },
    { { 'nu' }, Theta.nu + G1 },
    { { 'sigma_prime', 'h_prime' }, Theta.sigma_prime.h_prime * INT.new(2) },
    { { 'sigma_prime', 's_prime' }, Theta.sigma_prime.s_prime + G1 },
    { { 'pi_v', 'c' }, Theta.pi_v.c + ONE },
    { { 'pi_v', 'rm' }, Theta.pi_v.rm + ONE },
}
for _, r in ipairs(rewritten) do
    fails('Credential proof does not verify (wrong challenge)', C.verify_creds, vk,
        with(Theta, r[1], r[2]))
end
-- The same response unreduced, and a proof without the version of the formulas.
for _, key in ipairs({ 'c', 'rm', 'rr' }) do
    fails('Credential proof does not verify: a response is not below the group order',
        C.verify_creds, vk, with(Theta, { 'pi_v', key }, Theta.pi_v[key] + C.O))
end
fails('Credential proof does not verify: made by another version of the scheme', C.verify_creds,
    vk, with(Theta, { 'pi_v', 'version' }, nil))
-- A proof made with another secret is consistent but fails the pairing.
fails('Credential proof does not verify (miller loop error)', C.verify_creds, vk,
    C.prove_creds(vk, sigma, INT.random()))
-- A credential on the point at infinity gives a proof whose challenge holds.
local void = C.prove_creds(vk, { h = ECP.infinity(), s = ECP.infinity() }, d)
fails('Credential proof does not verify (sigma.h is infinite)', C.verify_creds, vk, void)

fails('COCONUT.prove_creds called with empty verifier', C.prove_creds, {}, sigma, d)
fails('COCONUT.prove_creds called with empty credential', C.prove_creds, vk, nil, d)
fails('COCONUT.prove_creds called with empty secret', C.prove_creds, vk, sigma, nil)
fails('COCONUT.verify_creds called with empty verifier', C.verify_creds, nil, Theta)
fails('COCONUT.verify_creds valled with empty proof', C.verify_creds, vk, nil)
fails('COCONUT.verify_creds called with empty verifier', C.verify_creds, { vk, vk }, Theta)
-- Records with parts missing are refused as incomplete, not read as nil.
fails('Credential proof does not verify: not a complete proof', C.verify_creds, vk,
    with(Theta, { 'pi_v' }, nil))
fails('Credential proof does not verify: not a complete proof', C.verify_creds, vk,
    with(Theta, { 'kappa' }, nil))
assert(not C.verify_pi_s({}) and not C.verify_pi_s(with(Lambda, { 'c' }, nil)))

-- Two issuers: blind signatures by both, one credential for the sum of keys.
local sk2, vk2 = C.ca_keygen()
local both = C.aggregate_keys({ vk, vk2 })
assert(both.alpha == vk.alpha + vk2.alpha and both.beta == vk.beta + vk2.beta)
local joint = C.aggregate_creds(d, { C.blind_sign(sk, Lambda), C.blind_sign(sk2, Lambda) })
assert(C.verify_creds(both, C.prove_creds(both, joint, d)))
fails('Credential proof does not verify (miller loop error)', C.verify_creds, both,
    C.prove_creds(both, sigma, d))

-- Petition proofs -----------------------------------------------------------

local uid = OCTET.from_string('more_trees')
local Theta_p, zeta = C.prove_cred_petition(vk, sigma, d, uid)
assert(C.verify_cred_petition(vk, Theta_p, zeta, uid))
local Theta_p2, zeta2 = C.prove_cred_petition(vk, sigma, d, uid)
assert(zeta2 == zeta and Theta_p2.kappa ~= Theta_p.kappa, 'one nullifier per holder and petition')
local other_uid = OCTET.from_string('fewer_cars')
local _, zeta3 = C.prove_cred_petition(vk, sigma, d, other_uid)
assert(zeta3 ~= zeta, 'another petition, another nullifier')
fails('verify_cred_petition: invalid challenge', C.verify_cred_petition, vk, Theta_p, zeta,
    other_uid)
fails('verify_cred_petition: invalid challenge', C.verify_cred_petition, other_vk, Theta_p,
    zeta, uid)
fails('verify_cred_petition: invalid challenge', C.verify_cred_petition, vk, Theta_p, zeta3, uid)
-- The nullifier that another petition's proof would need, with the proof of
-- this one: refused, the petition and its nullifier are in the challenge.
local U_other = C.petition_point(other_uid)
assert(U_other ~= ECP.hashtopoint(other_uid), 'the petition point is hashed under a tag')
fails('verify_cred_petition: invalid challenge', C.verify_cred_petition, vk, Theta_p,
    U_other * INT.new(sha256(d)), other_uid)
fails('verify_cred_petition: a response is not below the group order', C.verify_cred_petition,
    vk, with(Theta_p, { 'pi_v', 'rm' }, Theta_p.pi_v.rm + C.O), zeta, uid)
fails('verify_cred_petition: zeta is the point at infinity', C.verify_cred_petition, vk, Theta_p,
    ECP.infinity(), uid)
local void_p, void_zeta = C.prove_cred_petition(vk, { h = inf, s = inf }, d, uid)
fails('verify_cred_petition: sigma_prime.h points at infinite', C.verify_cred_petition, vk,
    void_p, void_zeta, uid)
local wrong_p, wrong_zeta = C.prove_cred_petition(vk, sigma, INT.random(), uid)
fails('verify_cred_petition: miller loop fails', C.verify_cred_petition, vk, wrong_p, wrong_zeta,
    uid)

-- Votes, tally and count ----------------------------------------------------

local owner = INT.random()
local pub = G1 * owner
local function empty_scores()
    local inf = ECP.infinity()
    return { pos = { left = inf, right = inf }, neg = { left = inf, right = inf } }
end
local function add_vote(scores, vote)
    local s = vote.scores
    return {
        pos = { left = scores.pos.left + s.pos.left, right = scores.pos.right + s.pos.right },
        neg = { left = scores.neg.left + s.neg.left, right = scores.neg.right + s.neg.right },
    }
end

for _, m in ipairs({ 0, 1 }) do
    local vote = C.prove_sign_petition(pub, INT.new(m))
    assert(C.verify_sign_petition(pub, vote), 'a vote of ' .. m)
end
fails('verify_sign_petition: challenge fails', C.verify_sign_petition, pub,
    C.prove_sign_petition(pub, INT.new(2)))
local vote = C.prove_sign_petition(pub, ONE)
fails('verify_sign_petition: challenge fails', C.verify_sign_petition, pub,
    with(vote, { 'scores', 'pos', 'right' }, vote.scores.pos.right + C.hs))
fails('verify_sign_petition: challenge fails', C.verify_sign_petition, G1 * INT.random(), vote)
fails('verify_sign_petition: challenge fails', C.verify_sign_petition, pub,
    with(vote, { 'scores', 'neg', 'right' }, vote.scores.neg.right + C.hs))
fails('verify_sign_petition: a response is not below the group order', C.verify_sign_petition,
    pub, with(vote, { 'pi_vote', 'rr2' }, vote.pi_vote.rr2 + C.O))
-- A dishonest collector's vote whose negative half encrypts 1 - m + shift,
-- proven over that half so that its challenge holds: refused all the same.
-- With no shift the same prover's vote passes.
local function vote_with_negative(m, shift)
    local k, r1 = INT.random(), INT.random()
    local pos = { left = G1 * k, right = pub * k + C.hs * m }
    local neg = { left = pos.left:negative(), right = pos.right:negative() + C.hs * (ONE + shift) }
    local r2 = r1 * (ONE - m)
    local cv = G1 * m + C.hs * r1
    local wk, wm, wr1, wr2 = INT.random(), INT.random(), INT.random(), INT.random()
    local Aw, Bw = G1 * wk, pub * wk + C.hs * wm
    local Cw, Dw = G1 * wm + C.hs * wr1, cv * wm + C.hs * wr2
    local c = C.to_challenge('vote',
        { pub, pos.left, pos.right, neg.left, neg.right, cv, Aw, Bw, Cw, Dw })
    return {
        scores = { pos = pos, neg = neg },
        cv = cv,
        pi_vote = { c = c, rk = wk - c * k, rm = wm - c * m, rr1 = wr1 - c * r1,
            rr2 = wr2 - c * r2, version = 2 },
    }
end
assert(C.verify_sign_petition(pub, vote_with_negative(ONE, INT.new(0))))
fails('verify_sign_petition: the negative scores are not those of the vote',
    C.verify_sign_petition, pub, vote_with_negative(ONE, INT.new(5)))
fails('prove_sign_petition: owner key is the point at infinity', C.prove_sign_petition,
    ECP.infinity(), ONE)

-- Totals counted after votes of 1 and 0 added to empty scores.
local totals = {
    { votes = {}, pos = nil, neg = nil },
    { votes = { 1 }, pos = 1, neg = nil },
    { votes = { 1, 1, 1 }, pos = 3, neg = nil },
    { votes = { 1, 0, 1 }, pos = 2, neg = 1 },
    { votes = { 0, 0 }, pos = nil, neg = 2 },
}
for _, t in ipairs(totals) do
    local scores = empty_scores()
    for _, m in ipairs(t.votes) do
        scores = add_vote(scores, C.prove_sign_petition(pub, INT.new(m)))
    end
    local tally = C.prove_tally_petition(owner, scores)
    assert(C.verify_tally_petition(scores, tally, pub))
    local count = C.count_signatures_petition(scores, tally)
    local label = '{' .. table.concat(t.votes, ',') .. '}'
    assert(count.pos == t.pos, label .. ' pos ' .. tostring(count.pos))
    assert(count.neg == t.neg, label .. ' neg ' .. tostring(count.neg))
end

-- The bounds of the table: plain totals (no encryption) of 1000 and 1001.
for _, t in ipairs({ { 1000, 1000 }, { 1001, nil } }) do
    local plain = empty_scores()
    plain.pos.right = C.hs * INT.new(t[1])
    local count = C.count_signatures_petition(plain, C.prove_tally_petition(owner, plain))
    assert(count.pos == t[2], 'a total of ' .. t[1] .. ': ' .. tostring(count.pos))
end

local scores = add_vote(add_vote(empty_scores(), vote), C.prove_sign_petition(pub, ONE))
local tally = C.prove_tally_petition(owner, scores)
local challenge_fails = 'verify_tally_petition: challenge fails'
fails(challenge_fails, C.verify_tally_petition, scores,
    with(tally, { 'dec', 'pos' }, tally.dec.pos + C.hs), pub)
fails(challenge_fails, C.verify_tally_petition, scores, with(tally, { 'rx' }, tally.rx + ONE), pub)
fails('verify_tally_petition: a response is not below the group order', C.verify_tally_petition,
    scores, with(tally, { 'rx' }, tally.rx + C.O), pub)
-- Every score is in the statement: a right score moved by [999]hs would
-- count 1001 with the owner's genuine tally; it is refused instead.
for _, path in ipairs({ { 'pos', 'right' }, { 'neg', 'right' }, { 'pos', 'left' },
    { 'neg', 'left' } }) do
    local moved = with(scores, path, scores[path[1]][path[2]] + C.hs * INT.new(999))
    fails(challenge_fails, C.verify_tally_petition, moved, tally, pub)
end
-- A tally by another key is refused under the owner's key, and one under no key.
local stranger_d = INT.random()
local stranger = C.prove_tally_petition(stranger_d, scores)
assert(C.verify_tally_petition(scores, stranger, G1 * stranger_d))
fails(challenge_fails, C.verify_tally_petition, scores, stranger, pub)
fails('verify_tally_petition: the petition owner key is missing', C.verify_tally_petition, scores,
    tally)
fails('verify_tally_petition: not a complete proof', C.verify_tally_petition, scores,
    with(tally, { 'dec' }, nil), pub)
fails('verify_sign_petition: not a complete proof', C.verify_sign_petition, pub,
    with(vote, { 'pi_vote' }, nil))
print('coconut scheme: issuance, proofs, petitions, votes and counts as expected')
