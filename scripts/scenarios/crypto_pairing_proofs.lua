-- The arithmetic that the pairing-based schemes share: blind issuance (the
-- request with its proof, the blind signature, the assembly), aggregation of
-- issuer keys, the re-randomised proof of possession of a credential with
-- its pairing equation, and the proof that an encrypted value was decrypted
-- with the key of a given public key, with the count of small totals. Each
-- function takes the scheme's context (crypto_scheme_context), whose hs,
-- tags and challenge tell the schemes apart. What is checked here answers
-- with the name of the first fault, or nothing; each scheme raises its own
-- message.

local PROOFS = {}

local G1 = ECP.generator()
local G2 = ECP2.generator()
local ORDER = ECP.order()
local ONE = INT.new(1)

-- The byte form of the unit of the target group: a pairing product equal to
-- 1 is recognised by its bytes, without computing 1 as an empty product.
local GT_ONE_BYTES = OCTET.from_hex(string.rep('00', 47) .. '01' .. string.rep('00', 528))

local function random() return INT.random() end

function PROOFS.any_infinite(points)
    for _, point in ipairs(points) do
        if point:isinf() then return true end
    end
    return false
end

-- True when the proof record carries the version of the formulas in use.
local function current(ctx, record) return record.version == ctx.version end

-- True when every value is a table (the records a check reads into).
local function tables(...)
    for i = 1, select('#', ...) do
        if luatype(select(i, ...)) ~= 'table' then return false end
    end
    return true
end

-- Issuer keys -----------------------------------------------------------------

function PROOFS.aggregate_keys(keys)
    local alpha, beta = ECP2.infinity(), ECP2.infinity()
    for _, vk in ipairs(keys) do
        alpha = alpha + vk.alpha
        beta = beta + vk.beta
    end
    return { alpha = alpha, beta = beta }
end

-- Requests and blind signatures -------------------------------------------------
--
-- A request for a credential on the attribute m is the commitment
-- commit = [r]G1 + [m]hs, the point h hashed from it, the ElGamal encryption
-- (a, b) = ([k]G1, [k]gamma + [m]h) of [m]h under the requester's key gamma,
-- and a proof of knowledge of k, m and r over all of them. The issuer signs
-- h, which nobody knows a logarithm of, so a credential says nothing about
-- the issuer's key beyond what the verification key says.

function PROOFS.request_point(ctx, commit) return ctx.hash_to_g1('request/h', commit) end

local function request_statement(gamma, commit, h, a, b, Aw, Bw, Cw)
    return { gamma, commit, h, a, b, Aw, Bw, Cw }
end

-- The request on attribute m under gamma: { commit, a, b, pi = { c, rk, rm,
-- rr, version } }.
function PROOFS.request(ctx, gamma, m)
    local r, k = random(), random()
    local commit = G1 * r + ctx.hs * m
    local h = PROOFS.request_point(ctx, commit)
    local a, b = G1 * k, gamma * k + h * m
    local wk, wm, wr = random(), random(), random()
    local Aw = G1 * wk
    local Bw = gamma * wk + h * wm
    local Cw = G1 * wr + ctx.hs * wm
    local c = ctx.challenge('request', request_statement(gamma, commit, h, a, b, Aw, Bw, Cw))
    return {
        commit = commit,
        a = a,
        b = b,
        pi = { c = c, rk = wk - c * k, rm = wm - c * m, rr = wr - c * r, version = ctx.version },
    }
end

-- The first fault of a request, or nothing. A request on the point at
-- infinity (a null commitment, key or ciphertext) is refused like a false
-- proof: honest requests never hold one.
function PROOFS.request_fault(ctx, gamma, commit, a, b, pi)
    if not tables(pi) or not (gamma and commit and a and b) then return 'shape' end
    if not current(ctx, pi) then return 'version' end
    if not ctx.scalars(pi, { 'c', 'rk', 'rm', 'rr' }) then return 'scalar' end
    if PROOFS.any_infinite({ commit, a, b, gamma }) then return 'infinite' end
    local h = PROOFS.request_point(ctx, commit)
    local Aw = a * pi.c + G1 * pi.rk
    local Bw = b * pi.c + gamma * pi.rk + h * pi.rm
    local Cw = commit * pi.c + G1 * pi.rr + ctx.hs * pi.rm
    if pi.c ~= ctx.challenge('request', request_statement(gamma, commit, h, a, b, Aw, Bw, Cw)) then
        return 'challenge'
    end
end

-- The blind signature of a checked request: ([y]a + [t]G1, [x]h + [y]b +
-- [t]gamma) with a fresh t, the encryption of [x + m·y]h re-randomised so
-- that the reply shows nothing of [y]G1.
function PROOFS.blind_sign(ctx, sk, gamma, commit, a, b)
    local h = PROOFS.request_point(ctx, commit)
    local t = random()
    return {
        h = h,
        a_tilde = a * sk.y + G1 * t,
        b_tilde = h * sk.x + b * sk.y + gamma * t,
    }
end

-- Decrypts every blind signature with the requester's key and sums them.
function PROOFS.aggregate_creds(d, sigma_tilde)
    local s = ECP.infinity()
    for _, blind in ipairs(sigma_tilde) do
        s = s + (blind.b_tilde - blind.a_tilde * d)
    end
    return { h = sigma_tilde[1].h, s = s }
end

-- Proof of possession -----------------------------------------------------------
--
-- The statement of a proof is the verification key, the re-randomised
-- credential and the commitments kappa and nu, followed by what a proof
-- bound to an identifier adds (the identifier and its nullifier); the
-- witness commitments close it.

local function possession_statement(vk, Theta, extra, witnesses)
    local sigma_prime = Theta.sigma_prime
    local list = {
        vk.alpha, vk.beta, sigma_prime.h_prime, sigma_prime.s_prime, Theta.kappa, Theta.nu,
    }
    for _, value in ipairs(extra) do list[#list + 1] = value end
    for _, value in ipairs(witnesses) do list[#list + 1] = value end
    return list
end

-- The proof named proof that the holder of attribute m has the credential
-- sigma of vk. U, when given, is the identifier's point: the proof then
-- also shows that zeta = [m]U, and extra lists the identifier and zeta.
function PROOFS.prove_possession(ctx, proof, vk, sigma, m, U, extra)
    local r, r_prime = random(), random()
    local sigma_prime = { h_prime = sigma.h * r_prime, s_prime = sigma.s * r_prime }
    local wm, wr = random(), random()
    local Theta = {
        kappa = vk.alpha + vk.beta * m + G2 * r,
        nu = sigma_prime.h_prime * r,
        sigma_prime = sigma_prime,
    }
    local witnesses = { G2 * wr + vk.alpha + vk.beta * wm, sigma_prime.h_prime * wr }
    if U then witnesses[3] = U * wm end
    local c = ctx.challenge(proof, possession_statement(vk, Theta, extra or {}, witnesses))
    Theta.pi_v = { c = c, rm = wm - m * c, rr = wr - r * c, version = ctx.version }
    return Theta
end

-- e(h', kappa) = e(s' + nu, G2), as e(h', kappa) * e(-(s' + nu), G2) = 1: one product of
-- two Miller loops and one final exponentiation instead of two pairings.
function PROOFS.pairing_holds(Theta)
    local sigma_prime = Theta.sigma_prime
    local right = (sigma_prime.s_prime + Theta.nu):negative()
    return ECP2.multipair(Theta.kappa, sigma_prime.h_prime, G2, right):octet() == GT_ONE_BYTES
end

-- The first fault of a proof of possession, or nothing; U and zeta as in
-- prove_possession.
function PROOFS.possession_fault(ctx, proof, vk, Theta, U, zeta, extra)
    local pi_v, sigma_prime = Theta.pi_v, Theta.sigma_prime
    if not tables(pi_v, sigma_prime) or not (Theta.kappa and Theta.nu) then return 'shape' end
    if not current(ctx, pi_v) then return 'version' end
    if not ctx.scalars(pi_v, { 'c', 'rm', 'rr' }) then return 'scalar' end
    local Aw = Theta.kappa * pi_v.c + G2 * pi_v.rr + vk.alpha * (ONE - pi_v.c) + vk.beta * pi_v.rm
    local witnesses = { Aw, Theta.nu * pi_v.c + sigma_prime.h_prime * pi_v.rr }
    if U then witnesses[3] = U * pi_v.rm + zeta * pi_v.c end
    if pi_v.c ~= ctx.challenge(proof, possession_statement(vk, Theta, extra or {}, witnesses)) then
        return 'challenge'
    end
    if sigma_prime.h_prime:isinf() then return 'infinite' end
    if not PROOFS.pairing_holds(Theta) then return 'pairing' end
end

-- Tally and count -----------------------------------------------------------------
--
-- The tally of an encrypted value { pos, neg } is its decryption share with
-- the private key d and a proof that both halves were decrypted with the d
-- of the public key owner = [d]G1. The statement holds the owner's key and
-- all four points of the value, so the tally counts only the value it was
-- made from, under its owner's key.

local function tally_statement(owner, value, dec, witnesses)
    local list = {
        owner, value.pos.left, value.pos.right, value.neg.left, value.neg.right, dec.pos, dec.neg,
    }
    for _, w in ipairs(witnesses) do list[#list + 1] = w end
    return list
end

function PROOFS.prove_tally(ctx, sk, value)
    local wx = random()
    local wx_neg = wx:modneg(ORDER)
    local sk_neg = sk:modneg(ORDER)
    local dec = { pos = value.pos.left * sk_neg, neg = value.neg.left * sk_neg }
    local witnesses = { value.pos.left * wx_neg, value.neg.left * wx_neg, G1 * wx }
    local c = ctx.challenge('tally', tally_statement(G1 * sk, value, dec, witnesses))
    return { dec = dec, rx = wx - c * sk, c = c, version = ctx.version }
end

-- The first fault of a tally of value under the key owner, or nothing.
function PROOFS.tally_fault(ctx, value, tally, owner)
    if not tables(tally, value) or not tables(tally.dec, value.pos, value.neg) then
        return 'shape'
    end
    if not current(ctx, tally) then return 'version' end
    if not ctx.scalars(tally, { 'c', 'rx' }) then return 'scalar' end
    local rx_neg = tally.rx:modneg(ORDER)
    local witnesses = {
        value.pos.left * rx_neg + tally.dec.pos * tally.c,
        value.neg.left * rx_neg + tally.dec.neg * tally.c,
        G1 * tally.rx + owner * tally.c,
    }
    if tally.c ~= ctx.challenge('tally', tally_statement(owner, value, tally.dec, witnesses)) then
        return 'challenge'
    end
end

-- The n between 1 and limit with point = [n]hs, or nothing: a search from 1
-- up, whose cost grows with the total found, not with the limit.
function PROOFS.count(hs, point, limit)
    if point:isinf() then return nil end
    local sum = hs
    for n = 1, limit do
        if sum == point then return n end
        sum = sum + hs
    end
    return nil
end

return PROOFS
