--! conf: debug=0,rngseed=hex:7061697270726f645f746573745f7365656400000000000000000000000000000000000000000000000000000000000000000000000000000000000000000004
-- The multi-pairing seen from scripts: ECP2.multipair(Q1, P1, Q2, P2, ...) is the product of the
-- pairings miller(Q_k, P_k), with one final exponentiation. Random values come from the generator
-- seeded on the first line.
local O = require'octet'
local B = require'big'
local F = require'fp12'
local hex = O.from_hex

local P, Q = ECP.generator(), ECP2.generator()
local ONE = F.new(hex(string.rep('00', 47) .. '01' .. string.rep('00', 528)))
local a, b = B.random(), B.random()
local P2, Q2 = ECP.hashtopoint('p2'), ECP2.hashtopoint('q2')

-- Ten pairs: more than the kit takes at a time, one of them with the point at infinity.
local many, product = {}, ONE
for k = 1, 10 do
    local q = k == 6 and ECP2.infinity() or Q * B.random()
    local p = P * B.random()
    many[#many + 1], many[#many + 2] = q, p
    product = product * ECP2.miller(q, p)
end

local cases = {
    {'no pair is 1', PAIR.multipair() == ONE},
    {'one pair is the pairing', ECP2.multipair(Q2, P2) == ECP2.miller(Q2, P2)},
    {'two pairs', ECP2.multipair(Q, P, Q2, P2) == ECP2.miller(Q, P) * ECP2.miller(Q2, P2)},
    {'e(aP, Q)·e(-P, aQ) = 1', ECP2.multipair(Q, P * a, Q * a, P:negative()) == ONE},
    {'e(aP, bQ)·e(-abP, Q) = 1', ECP2.multipair(Q * b, P * a, Q, P:negative() * (a * b)) == ONE},
    {'not always 1', ECP2.multipair(Q, P * a, Q * b, P:negative()) ~= ONE},
    {'infinity contributes 1', ECP2.multipair(ECP2.infinity(), P, Q2, P2, Q, ECP.infinity())
        == ECP2.miller(Q2, P2)},
    {'only infinity', ECP2.multipair(ECP2.infinity(), ECP.infinity()) == ONE},
    {'ten pairs', ECP2.multipair(table.unpack(many)) == product},
    {'a value of the target group', ECP2.multipair(Q, P, Q2, P2):pow(a)
        == ECP2.miller(Q, P):pow(a) * ECP2.miller(Q2, P2):pow(a)},
}
for _, c in ipairs(cases) do assert(c[2], c[1]) end

-- The arguments are left as they were (projective coordinates stay projective).
local Qp, Pp = Q + Q2, P + P2
local zr, z = Qp:zr(), Pp:octet()
assert(ECP2.multipair(Qp, Pp) == ECP2.miller(Q + Q2, P + P2) and Qp:zr() == zr and Pp:octet() == z)

fails('a G2 point without its G1 point', ECP2.multipair, Q)
fails('a G2 point without its G1 point', ECP2.multipair, Q, P, Q2)
fails('korrin.ecp2 expected', ECP2.multipair, P, Q)
fails('korrin.ecp expected', ECP2.multipair, Q, P, Q2, Q2)
fails('korrin.ecp expected', ECP2.multipair, Q, nil)
