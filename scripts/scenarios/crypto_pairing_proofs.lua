-- The arithmetic that the pairing-based schemes share: aggregation of issuer
-- keys and blind signatures, the re-randomised proof of possession of a
-- credential with its pairing equation, and the proof that an encrypted value
-- was decrypted with one key, with the table that counts small totals. The
-- schemes differ in their second generator hs and their challenge prefix, so
-- both come in as arguments; what is checked here answers with a boolean and
-- each scheme raises its own message.

local PROOFS = {}

local G2 = ECP2.generator()
local ORDER = ECP.order()

-- The unit of the target group: the empty product of pairings.
local GT_ONE = ECP2.multipair()

local function random() return INT.random() end

function PROOFS.any_infinite(points)
    for _, point in ipairs(points) do
        if point:isinf() then return true end
    end
    return false
end

-- Issuer keys and credentials -----------------------------------------------

function PROOFS.aggregate_keys(keys)
    local alpha, beta = ECP2.infinity(), ECP2.infinity()
    for _, vk in ipairs(keys) do
        alpha = alpha + vk.alpha
        beta = beta + vk.beta
    end
    return { alpha = alpha, beta = beta }
end

-- Decrypts every blind signature with the requester's key and sums them.
function PROOFS.aggregate_creds(d, sigma_tilde)
    local s = ECP.infinity()
    for _, blind in ipairs(sigma_tilde) do
        s = s + (blind.b_tilde - blind.a_tilde * d)
    end
    return { h = sigma_tilde[1].h, s = s }
end

-- Proof of possession ---------------------------------------------------------

-- The re-randomised credential and the commitments kappa and nu, with the
-- witnesses of the proof; a proof bound to an identifier adds its own
-- commitment.
function PROOFS.possession(vk, sigma, m)
    local r, r_prime = random(), random()
    local sigma_prime = { h_prime = sigma.h * r_prime, s_prime = sigma.s * r_prime }
    local w = { m = random(), r = random() }
    return {
        r = r,
        w = w,
        sigma_prime = sigma_prime,
        kappa = vk.alpha + vk.beta * m + G2 * r,
        nu = sigma_prime.h_prime * r,
        Aw = G2 * w.r + vk.alpha + vk.beta * w.m,
        Bw = sigma_prime.h_prime * w.r,
    }
end

-- The proof from the possession p, its challenge c and the attribute m.
function PROOFS.theta_of(p, c, m)
    return {
        kappa = p.kappa,
        nu = p.nu,
        sigma_prime = p.sigma_prime,
        pi_v = { c = c, rm = p.w.m - m * c, rr = p.w.r - p.r * c },
    }
end

-- The witness commitments recomputed from a proof.
function PROOFS.recomputed(vk, Theta)
    local pi_v, sigma_prime = Theta.pi_v, Theta.sigma_prime
    local Aw = Theta.kappa * pi_v.c + G2 * pi_v.rr + vk.alpha * (INT.new(1) - pi_v.c)
        + vk.beta * pi_v.rm
    local Bw = Theta.nu * pi_v.c + sigma_prime.h_prime * pi_v.rr
    return Aw, Bw
end

-- e(h', kappa) = e(s' + nu, G2), as e(h', kappa) * e(-(s' + nu), G2) = 1: one product of
-- two Miller loops and one final exponentiation instead of two pairings.
function PROOFS.pairing_holds(Theta)
    local sigma_prime = Theta.sigma_prime
    local right = (sigma_prime.s_prime + Theta.nu):negative()
    return ECP2.multipair(Theta.kappa, sigma_prime.h_prime, G2, right) == GT_ONE
end

-- Tally and count ---------------------------------------------------------------

-- The decryption share of an encrypted value { pos, neg } with the private key
-- sk, and the proof, under the scheme's challenge function, that both halves
-- were decrypted with one key.
function PROOFS.prove_tally(sk, value, to_challenge)
    local wx = random()
    local wx_neg = wx:modneg(ORDER)
    local Aw = { value.pos.left * wx_neg, value.neg.left * wx_neg }
    local c = to_challenge(Aw)
    local sk_neg = sk:modneg(ORDER)
    return {
        dec = { pos = value.pos.left * sk_neg, neg = value.neg.left * sk_neg },
        rx = wx - c * sk,
        c = c,
    }
end

function PROOFS.tally_holds(value, tally, to_challenge)
    local rx_neg = tally.rx:modneg(ORDER)
    local Aw = {
        value.pos.left * rx_neg + tally.dec.pos * tally.c,
        value.neg.left * rx_neg + tally.dec.neg * tally.c,
    }
    return tally.c == to_challenge(Aw)
end

-- [n]hs for n = 1 to limit by additions, written as bytes together: one field
-- inversion for the whole table instead of one per multiple. Returns the
-- function that gives the n of a point, or nothing when it is not in the table.
function PROOFS.multiples_counter(hs, limit)
    local multiples, sum = {}, hs
    for n = 1, limit do
        multiples[n] = sum
        sum = sum + hs
    end
    local index = {}
    for n, bytes in ipairs(ECP.octets(multiples)) do index[bytes:hex()] = n end
    return function(point) return index[point:octet():hex()] end
end

return PROOFS
