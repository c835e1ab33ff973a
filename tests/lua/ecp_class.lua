--! conf: debug=0,rngseed=hex:6563705f636c6173735f746573745f73656564000000000000000000000000000000000000000000000000000000000000000000000000000000000000000001
-- ECP seen from scripts: byte forms in and out, validation, points from an x coordinate, the
-- group law, multiplication by BIG values, the hash map and the class's constants. Random
-- values come from the generator seeded on the first line.
local O = require'octet'
local B = require'big'
local hex = O.from_hex

-- Curve constants, as published with the curve.
local R_HEX = '01002001800c00b809c04401c81698b381de05f095a120d3973b2099ebfebc0001'
local P_HEX = '5565569564ab6eb5a06dadc41fea9284a0ad462cf365a511ac31b801696124f47a8c3f298a64852bda371d6485aab0ab'
local H_HEX = '555aaac000aabbffb550556155169eab'
local GX_HEX = '41fcba55b979ece4e3835f4052ddb050f31d9f76b081f42c2f87bad84af1e3445c55dbf083f4770478c4773908734573'
local GY_HEX = '068f167274cfb300024ae9cdc31c46d99d0dadc66bb6449107530a94adeb4d2dde57d49ec87f98fd212d165e8003f224'

local G = ECP.generator()
local r, p, h = ECP.order(), ECP.prime(), B.new(hex(H_HEX))
local INF = ECP.infinity()

-- The class, its aliases and its constants.
assert(ECP == require'ecp' and ECP == ecp and getmetatable(G).__name == 'korrin.ecp')
assert(ECP.G == ECP.generator and ECP.inf == ECP.infinity and G.isinfinity == G.isinf)
assert(r:octet():pad(33):hex() == R_HEX and p:hex() == P_HEX)
assert(G:x():octet():pad(48):hex() == GX_HEX and G:y():octet():pad(48):hex() == GY_HEX)

-- Byte forms written: compressed with the parity of y, or the two infinity bytes.
local written = {
    {'generator, even y', G, '02' .. GX_HEX},
    {'its negative, odd y', G:negative(), '03' .. GX_HEX},
    {'point at infinity', INF, '7f7f'},
}
for _, c in ipairs(written) do
    local o = c[2]:octet()
    assert(o:hex() == c[3] and tostring(c[2]) == c[3], c[1] .. ': ' .. o:hex())
    assert(o:max() == 112, c[1] .. ': capacity ' .. o:max())
    assert(O.new(c[2]) == o, c[1] .. ': OCTET reads the point through its octet form')
end
assert(INF:isinf() and ECP.isinf(INF) and not G:isinf())
assert(INF:x() == B.new(0) and INF:y() == B.new(1))

-- Byte forms read: all give back the same point.
local function uncompressed(P) return hex('04') .. P:x():octet():pad(48) .. P:y():octet():pad(48) end
local samples = {G, G:negative(), G:double(), ECP.hashtopoint('sample'), G * B.random()}
for i, P in ipairs(samples) do
    assert(ECP.new(P:octet()) == P, 'compressed form of sample ' .. i)
    assert(ECP.new(uncompressed(P)) == P, 'uncompressed form of sample ' .. i)
    assert(ECP.new(P) == P, 'a point given where bytes are expected')
    assert(ECP.validate(P:octet()) and ECP.validate(uncompressed(P)), 'sample ' .. i .. ' validates')
end
assert(ECP.new(hex('7f7f')):isinf(), 'the infinity form is read back')

-- Points from an x coordinate: even y; x is taken modulo p; an x off the curve gives the point
-- at infinity without an error.
assert(ECP.new(G:x()) == G and ECP.new(G:x() + p) == G)
local off_x, on_x
for i = 1, 100 do
    local P = ECP.new(B.new(i))
    if P:isinf() then off_x = off_x or i else on_x = on_x or i end
end
assert(off_x and on_x, 'small x both on and off the curve')
assert(ECP.new(B.new(off_x)):isinf())
local outside = ECP.new(B.new(on_x))
local x = B.new(on_x)
local rhs = (B.modmul(B.modsqr(x, p), x, p) + B.new(15)) % p
assert(outside:x() == x and outside:y():modsqr(p) == rhs and outside:y() % B.new(2) == B.new(0))
assert(not (outside * r):isinf(), 'a point of a small x lies outside the subgroup')
fails('cannot create ECP point from double BIG numbers', ECP.new, B.sqr(B.new(2)))

-- Refused byte forms, with what validation says of each.
local small_order = (outside * r)  -- a multiple by r leaves only the part of small order
assert(not small_order:isinf())
local on_curve_wrong_y = hex('04') .. G:x():octet():pad(48) .. (G:y() + B.new(1)):octet():pad(48)
local refused = {
    {'98 bytes', G:octet() .. hex(string.rep('00', 49)), 'Invalid octet length to parse an ECP point'},
    {'compressed form cut short', O.chop(G:octet(), 48), 'Invalid octet length to parse an ECP point'},
    {'uncompressed form cut short', O.chop(uncompressed(G), 96), 'Invalid octet length to parse an ECP point'},
    {'empty', O.chop(hex('00'), 0), 'Invalid octet length to parse an ECP point'},
    {'unknown first byte', hex('05') .. G:x():octet():pad(48), 'Octet is not a valid ECP'},
    {'x off the curve', hex('02') .. B.new(off_x):octet():pad(48), 'Octet is not a valid ECP'},
    {'y off the curve', on_curve_wrong_y, 'Octet is not a valid ECP'},
    {'outside the subgroup', outside:octet(), 'Octet is not a valid ECP'},
    {'small order', small_order:octet(), 'Octet is not a valid ECP'},
    {'one infinity byte', hex('7f'), 'Octet is not a valid ECP'},
    -- One form per point: no bytes past the form, coordinates below p.
    {'a byte past the compressed form', G:octet() .. hex('00'), 'Invalid octet length to parse an ECP point'},
    {'97 bytes of compressed form', G:octet() .. O.zero(48), 'Invalid octet length to parse an ECP point'},
    {'x + p, compressed', hex('02') .. (G:x() + p):octet():pad(48), 'Octet is not a valid ECP'},
    {'x + p, uncompressed', hex('04') .. (G:x() + p):octet():pad(48) .. G:y():octet():pad(48),
     'Octet is not a valid ECP'},
    {'y + p, uncompressed', hex('04') .. G:x():octet():pad(48) .. (G:y() + p):octet():pad(48),
     'Octet is not a valid ECP'},
}
for _, c in ipairs(refused) do
    fails(c[3], ECP.new, c[2])
    assert(ECP.validate(c[2]) == false, c[1] .. ' does not validate')
end
assert(ECP.validate(hex('7f7f')) == false, 'the point at infinity is no public key')
fails('cannot convert nil to korin.octet', ECP.new, nil)

-- The group law.
local A, C = G * B.random(), ECP.hashtopoint('another')
assert(A + C == C + A and (A + C) - C == A and ECP.add(A, C) == A + C and ECP.sub(A, C) == A - C)
assert(A + INF == A and (A - A):isinf() and (A + A:negative()):isinf() and A + A == A:double())
assert(A:affine() == A and A:affine():x() == A:x() and A ~= C and A:eq(A) and not A:eq(C))
assert(INF:double():isinf() and INF:negative():isinf())

-- Multiplication: by name, as an operator, with the BIG first; modulo r on the group.
local a, b = B.random(), B.random()
local multiplied = {
    {'2P is the double', G * B.new(2), G:double()},
    {'0P', G * B.new(0), INF},
    {'rP', A * r, INF},
    {'(k + r)P', A * (a + r), A * a},
    {'top scalar', A * B.new(hex(string.rep('ff', 48))), A * (B.new(hex(string.rep('ff', 48))) % r)},
    {'k * P', a * A, A * a},
    {'function form', ECP.mul(A, a), A:mul(a)},
    {'associative', (G * a) * b, G * (a * b)},
    {'distributive', G * a + G * b, G * (a + b)},
    {'infinity', INF * a, INF},
}
for _, c in ipairs(multiplied) do assert(c[2] == c[3], c[1]) end
fails('cannot multiply ECP point with double BIG numbers, need modulo', ECP.mul, G, B.sqr(a))
fails('cannot multiply double BIG numbers with ECP point, need modulo', function() return B.sqr(a) * G end)
fails('big class expected', function() return G * G end)
fails('korrin.ecp expected', ECP.add, G, 1)
fails('korrin.ecp expected', function() return 2 * G end)

-- Points outside the subgroup are multiplied by the whole scalar.
assert(not (outside * r):isinf() and ((outside * h) * r):isinf())
assert(outside * B.new(5) == outside + outside + outside + outside + outside)
assert(outside * a + outside * b == outside * (a + b), 'a + b is not reduced modulo r')
local outside_r = outside * r
local derived = {
    {'sum with a group point', (outside + G) * r, outside_r},
    {'difference', (G - outside) * r, outside_r:negative()},
    {'double', outside:double() * r, outside_r:double()},
    {'negative', outside:negative() * r, outside_r:negative()},
    {'affine', outside:affine() * r, outside_r},
    {'multiple', (outside * a) * r, outside_r * a},
}
for _, c in ipairs(derived) do assert(c[2] == c[3] and not c[3]:isinf(), c[1] .. ' of a point outside') end

-- The hash map: 64 bytes, of which the last 16 are not used.
local digest = sha512('abc')
assert(ECP.hashtopoint('abc') == ECP.mapit(digest) and #digest == 64)
local first48, last16 = O.chop(digest, 48)
assert(ECP.mapit(first48 .. O.random(16)) == ECP.mapit(digest))
assert(ECP.mapit(O.random(48) .. last16) ~= ECP.mapit(digest))
fails('Invalid argument to ECP.mapit(), not an hash', ECP.mapit, O.random(32))
fails('Invalid argument to ECP.mapit(), not an hash', ECP.mapit, O.random(65))
for _, P in ipairs({ECP.hashtopoint('abc'), ECP.hashtopoint(digest), ECP.random(), ECP.random()}) do
    assert((P * r):isinf() and ECP.validate(P:octet()), 'a mapped point lies in the subgroup')
end
assert(ECP.random() ~= ECP.random())
