--! conf: debug=0,rngseed=hex:656370325f636c6173735f746573745f736565640000000000000000000000000000000000000000000000000000000000000000000000000000000000000002
-- ECP2 seen from scripts: the 192-byte form in and out, the point at infinity, the stored
-- coordinates, the group law, multiplication by BIG values and the hash map. Random values come
-- from the generator seeded on the first line.
local O = require'octet'
local B = require'big'
local hex = O.from_hex

-- The generator's coordinates, as published with the curve: x = xr + xi·i, y = yr + yi·i.
local GEN = {
    xr = '0634d22407ec03e8c07990967cb1e746432501c852d5725bd47f1c90f562572ee81fdab6795d1d3e143cb3b62d7f2d86',
    xi = '300d7800600164baf37a7717288361dd24f498ed9d05cc89dfd98ba88e92d5d75b54ab28d57fe60defd9e41ec452de15',
    yr = '33792cf93d225347c949d8573fe6347b6e990ed673c99b3e689783aca913a2e75b49ede4f20d61965c68f0bb9408cb41',
    yi = '20e5247dd2cd8c6b24ee7ba7d15a7ae001ce0d446b3efa8f7af0b2f449f7bc98b0143cb0de6224863ad846437f479093',
}

local Q = ECP2.generator()
local r = ECP.order()
local INF = ECP2.infinity()

-- The class and its aliases; what it does not have.
assert(ECP2 == require'ecp2' and ECP2 == ecp2 and PAIR == ECP2 and getmetatable(Q).__name == 'korrin.ecp2')
assert(ECP2.G == ECP2.generator and ECP2.inf == ECP2.infinity and Q.isinfinity == Q.isinf)
for _, name in ipairs({'double', 'x', 'y', 'order', 'validate'}) do
    assert(ECP2[name] == nil and Q[name] == nil, 'ECP2 has no ' .. name)
end

-- The byte form: the four coordinates of the affine point, 48 bytes each.
local form = Q:octet()
assert(#form == 192 and form:max() == 208 and tostring(Q) == form:hex() and O.new(Q) == form)
assert(form:hex() == GEN.xr .. GEN.xi .. GEN.yr .. GEN.yi)
for name, value in pairs(GEN) do
    assert(Q[name](Q):octet():pad(48):hex() == value, 'generator ' .. name)
end
assert(Q:zr() == B.new(1) and Q:zi() == B.new(0))

-- The point at infinity is written as the two bytes 7f 7f and read back from them.
assert(INF:octet():hex() == '7f7f' and tostring(INF) == '7f7f' and INF:octet():max() == 208)
assert(INF:isinf() and ECP2.new(hex('7f7f')):isinf() and not Q:isinf())

-- Read back: every point of the group.
local a, b = B.random(), B.random()
local samples = {Q, Q:negative(), Q + Q, Q * a, ECP2.hashtopoint('sample'), ECP2.random()}
for i, P in ipairs(samples) do
    assert(ECP2.new(P:octet()) == P, 'sample ' .. i)
    assert(ECP2.new(P) == P, 'a point given where bytes are expected')
end

-- Refused: short forms, points off the twist.
local y_changed = O.chop(form, 191) .. hex(string.format('%02x', (form:array()[192] + 1) % 256))
local refused = {
    {'191 bytes', O.chop(form, 191), 'Invalid octet length to parse an ECP2 point'},
    {'one byte', hex('7f'), 'Invalid octet length to parse an ECP2 point'},
    {'two other bytes', hex('7f7e'), 'Invalid octet length to parse an ECP2 point'},
    {'empty', O.chop(hex('00'), 0), 'Invalid octet length to parse an ECP2 point'},
    {'y changed', y_changed, "Octet doesn't contains a valid ECP2"},
    {'zero bytes', O.zero(192), "Octet doesn't contains a valid ECP2"},
    -- One form per point: no bytes past it, every coordinate below p.
    {'193 bytes', form .. hex('00'), 'Invalid octet length to parse an ECP2 point'},
    {'two bytes past the form', form .. hex('0102'), 'Invalid octet length to parse an ECP2 point'},
}
local p = ECP.prime()
local digits = form:hex()
for i = 0, 3 do
    local coordinate = digits:sub(96 * i + 1, 96 * (i + 1))
    local raised = (B.new(hex(coordinate)) + p):octet():pad(48):hex()
    local changed = digits:sub(1, 96 * i) .. raised .. digits:sub(96 * (i + 1) + 1)
    refused[#refused + 1] = {'coordinate ' .. i .. ' + p', hex(changed),
                             "Octet doesn't contains a valid ECP2"}
end
for _, c in ipairs(refused) do fails(c[3], ECP2.new, c[2]) end
fails('cannot convert nil to korin.octet', ECP2.new, nil)

-- Stored coordinates are read as they are; affine() and == normalise them.
local sum = Q + Q
local affine = sum:affine()
assert(affine:zr() == B.new(1) and affine:zi() == B.new(0))
local decoded = ECP2.new(sum:octet())
for _, name in ipairs({'xr', 'xi', 'yr', 'yi'}) do
    assert(affine[name](affine) == decoded[name](decoded), 'affine ' .. name)
end
assert(sum:zr() ~= B.new(1), 'a sum is kept in projective form')
assert(sum == affine and sum:zr() == B.new(1), 'comparing normalised it in place')

-- The group law.
local A, C = Q * a, ECP2.hashtopoint('another')
assert(A + C == C + A and (A + C) - C == A and A + INF == A and (A - A):isinf())
assert((A + A:negative()):isinf() and A:eq(A) and not A:eq(C) and A ~= C)
assert(INF:negative():isinf() and (INF + INF):isinf())

-- Multiplication: ECP2 first, modulo r on the group.
local multiplied = {
    {'2Q', Q * B.new(2), Q + Q},
    {'0Q', Q * B.new(0), INF},
    {'rQ', A * r, INF},
    {'(k + r)Q', A * (b + r), A * b},
    {'top scalar', A * B.new(hex(string.rep('ff', 48))), A * (B.new(hex(string.rep('ff', 48))) % r)},
    {'method form', A:mul(b), A * b},
    {'associative', (Q * a) * b, Q * (a * b)},
    {'distributive', Q * a + Q * b, Q * (a + b)},
    {'infinity', INF * a, INF},
}
for _, c in ipairs(multiplied) do assert(c[2] == c[3], c[1]) end
fails('cannot multiply ECP2 point with double BIG numbers, need modulo', function() return Q * B.sqr(a) end)
fails('big class expected', function() return a * Q end)
fails('big class expected', function() return Q * Q end)
fails('korrin.ecp2 expected', function() return Q + ECP.generator() end)

-- The hash map: 64 bytes, of which the last 16 are not used; its points lie in the group.
local digest = sha512('abc')
assert(ECP2.hashtopoint('abc') == ECP2.mapit(digest))
local first48, last16 = O.chop(digest, 48)
assert(ECP2.mapit(first48 .. O.random(16)) == ECP2.mapit(digest))
assert(ECP2.mapit(O.random(48) .. last16) ~= ECP2.mapit(digest))
fails('Invalid argument to ECP2.mapit(), not an hash', ECP2.mapit, O.random(32))
for _, P in ipairs({ECP2.hashtopoint('abc'), ECP2.random(), ECP2.random()}) do
    assert((P * r):isinf() and P:zr() == B.new(1), 'a mapped point is affine and in the group')
end
assert(ECP2.random() ~= ECP2.random())
