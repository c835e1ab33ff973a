--! conf: debug=0,rngseed=hex:667031325f636c6173735f746573745f736565640000000000000000000000000000000000000000000000000000000000000000000000000000000000000003
-- The pairing and FP12 seen from scripts: the pairing's names, bilinearity and non-degeneracy,
-- the 576-byte form, products, inverses and powers, inside the target group and outside it.
-- Random values come from the generator seeded on the first line.
local O = require'octet'
local B = require'big'
local hex = O.from_hex

local F = require'fp12'
local P, Q = ECP.generator(), ECP2.generator()
local r = ECP.order()
local ONE = F.new(hex(string.rep('00', 47) .. '01' .. string.rep('00', 528)))
local e = ECP2.miller(Q, P)

-- Names: four for the pairing, and the start-up alias of PAIR.
assert(F == fp12 and getmetatable(e).__name == 'korrin.fp12')
for _, name in ipairs({'pair', 'loop', 'ate'}) do assert(ECP2[name] == ECP2.miller, name) end
assert(PAIR.ate == ECP2.miller and F.octet == F.new and F.mul == e.mul and F.eq == e.eq)
assert(getmetatable(e).__tostring == nil and string.find(tostring(e), 'korrin.fp12', 1, true) == 1)

-- The byte form: 576 bytes, read back equal; bytes past it are not read.
local form = e:octet()
assert(#form == 576 and F.new(form) == e and F.new(form .. hex('ff')) == e and F.octet(form) == e)
fails('Invalid octet length to parse an FP12 value', F.new, O.chop(form, 575))
fails('Invalid octet length to parse an FP12 value', F.new, hex('00'))
fails('cannot convert nil to korin.octet', F.new, nil)

-- Bilinear and not degenerate.
local a, b = B.random(), B.random()
local P2, Q2 = ECP.hashtopoint('p2'), ECP2.hashtopoint('q2')
local pairings = {
    {'not degenerate', e ~= ONE and e ~= e:pow(B.new(2))},
    {'bilinear', ECP2.miller(Q * b, P * a) == e:pow(a * b)},
    {'left linear', ECP2.miller(Q, P + P2) == e * ECP2.miller(Q, P2)},
    {'right linear', ECP2.miller(Q + Q2, P) == e * ECP2.miller(Q2, P)},
    {'negation', ECP2.miller(Q, P:negative()) == e:inv()},
    {'of order r', e:pow(r) == ONE},
    {'infinity', ECP2.miller(ECP2.infinity(), P) == ONE and ECP2.miller(Q, ECP.infinity()) == ONE},
    {'projective inputs', ECP2.miller(Q + Q, P + P) == e:pow(B.new(4))},
}
for _, c in ipairs(pairings) do assert(c[2], c[1]) end
fails('korrin.ecp2 expected', ECP2.miller, P, Q)
fails('korrin.ecp expected', ECP2.miller, Q, Q)

-- Products, squares, inverses and powers in the target group.
local g = ECP2.miller(Q2, P2)
local k = B.random()
local group = {
    {'square', e:sqr() == e * e and F.sqr(e) == e:sqr()},
    {'inverse', e * e:inv() == ONE and F.inv(e) == e:inv() and F.mul(e, g) == e:mul(g)},
    {'power by 0 and 1', e:pow(B.new(0)) == ONE and e:pow(B.new(1)) == e},
    {'power by 3', e:pow(B.new(3)) == e * e * e},
    {'operator', e ^ k == e:pow(k)},
    {'modulo r', e:pow(k + r) == e:pow(k)},
    {'top exponent', e:pow(B.new(hex(string.rep('ff', 48)))) == e:pow(B.new(hex(string.rep('ff', 48))) % r)},
    {'sum of exponents', e:pow(a) * e:pow(b) == e:pow(a + b)},
    {'of a product', (e * g):pow(k) == e:pow(k) * g:pow(k)},
    {'read back', F.new(e:pow(k):octet()):pow(a) == e:pow(k * a)},
    {'eq', e:eq(F.new(form)) and not e:eq(g) and F.eq(e, e)},
}
for _, c in ipairs(group) do assert(c[2], c[1]) end
fails('cannot raise FP12 to double BIG numbers, need modulo', e.pow, e, B.sqr(k))
fails('korrin.fp12 expected', F.mul, e, 1)
fails('big class expected', function() return e ^ 2 end)

-- Values outside the target group (any 576 bytes) are raised to the whole exponent.
local f = F.new(O.random(576))
assert(f:pow(r) ~= ONE, 'random bytes are not in the target group')
local outside = {
    {'power by 5', f:pow(B.new(5)) == f * f * f * f * f},
    {'square', f:pow(B.new(2)) == f:sqr()},
    {'sum of exponents', f:pow(a) * f:pow(b) == f:pow(a + b)},
    {'not modulo r', f:pow(k + r) == f:pow(k) * f:pow(r) and f:pow(k + r) ~= f:pow(k)},
    {'of a product with the group', (f * e):pow(k) == f:pow(k) * e:pow(k)},
    {'inverse', f * f:inv() == ONE and f:inv():pow(k) == f:pow(k):inv()},
}
for _, c in ipairs(outside) do assert(c[2], c[1]) end
