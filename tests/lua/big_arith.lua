--! conf: debug=0
-- BIG arithmetic: the reductions modulo the group order, the modular functions with their
-- boundary values, and the refusals with their messages.
local B = require'big'
local O = require'octet'

local function big(h) return B.new(O.from_hex(h)) end
local function is_double(b) return not pcall(B.sqr, b) end
local n = B.new
local r = big('01002001800c00b809c04401c81698b381de05f095a120d3973b2099ebfebc0001')
local p = big('5565569564ab6eb5a06dadc41fea9284a0ad462cf365a511ac31b801696124f4' ..
              '7a8c3f298a64852bda371d6485aab0ab')
local max = big(string.rep('ff', 48))
local wide = B.sqr(n(1000))  -- a double value

-- Operators and class functions are one function.
local mt = getmetatable(n(1))
for _, pair in ipairs({{'__add', 'add'}, {'__sub', 'sub'}, {'__mul', 'mul'}, {'__mod', 'mod'},
                       {'__div', 'div'}, {'__eq', 'eq'}, {'modmul', 'modmul'}}) do
    assert(mt[pair[1]] == B[pair[2]], pair[1])
end
assert(n(6):modmul(n(7), n(5)) == B.modmul(n(6), n(7), n(5)))

-- Results of the integer and modular operations on boundary values.
local results = {
    {'add is not reduced', (r + r) / r, n(2)},
    {'mul reduces modulo r', (r + n(5)) * n(1), n(5)},
    {'sub of singles is modulo r', n(3) - n(5), r - n(2)},
    {'sub to zero', n(5) - n(5), n(0)},
    {'sub of r itself', r - r, n(0)},
    {'sub, b - a a multiple of r, gives r', n(1) - (r + n(1)), r},
    {'mod', (r + r + n(9)) % r, n(9)},
    {'div', (r + r + n(9)) / r, n(2)},
    {'div of a double by a single gives a single', B.sqr(n(12)) / n(5), n(28)},
    {'mod of a double', B.sqr(r) % r, n(0)},
    {'modmul defaults to r', B.modmul(r - n(1), r - n(1)), n(1)},
    {'modmul with a modulus', B.modmul(n(6), n(7), n(5)), n(2)},
    {'modmul with nil modulus', B.modmul(n(6), n(7), nil), n(42)},
    {'moddiv', B.moddiv(n(3), n(4), n(7)), n(6)},
    {'modsqr', B.modsqr(n(9), n(7)), n(4)},
    {'modneg', B.modneg(n(3), n(7)), n(4)},
    {'modneg of 0 is m itself', B.modneg(n(0), n(7)), n(7)},
    {'modneg of a multiple is m itself', B.modneg(n(14), n(7)), n(7)},
    {'modsub', B.modsub(n(3), n(5), n(7)), n(5)},
    {'modsub, b - a a multiple of m, gives m', B.modsub(n(3), n(10), n(7)), n(7)},
    {'modsub of a double', B.modsub(B.sqr(n(10)), n(3), n(7)), n(6)},
    {'modsub below a double', B.modsub(n(3), B.sqr(n(10)), n(7)), n(1)},
    {'modinv', B.modinv(n(3), n(7)), n(5)},
    {'modinv modulo r', B.modinv(r - n(1), r), r - n(1)},
    {'modinv modulo 1', B.modinv(n(3), n(1)), n(0)},
    {'modinv modulo 2', B.modinv(n(3), n(2)), n(1)},
    {'inverse times value', B.modmul(B.modinv(n(12345), p), n(12345), p), n(1)},
}
for _, c in ipairs(results) do
    assert(c[2] == c[3], c[1] .. ': ' .. c[2]:hex() .. ' instead of ' .. c[3]:hex())
end

-- Which sizes the results have.
local doubles = {
    {'single plus single', n(1) + n(2), false},
    {'single plus double', n(1) + wide, true},
    {'double plus single', wide + n(1), true},
    {'a sum past 384 bits is kept whole', max + n(1), true},
    {'double minus single', wide - n(1), true},
    {'sqr', B.sqr(n(2)), true},
    {'mod of a double', wide % n(7), false},
}
for _, c in ipairs(doubles) do assert(is_double(c[2]) == c[3], c[1]) end
assert((max + n(1)):hex() == '01' .. string.rep('00', 48))
assert((wide - n(999999)):hex() == '01')

-- Montgomery reduction with R = 2^406: monty(x * 2^406 mod p as a double) is x mod p.
local r406 = big('40' .. string.rep('00', 50)) % p
for _, x in ipairs({n(1), n(12345), p - n(1)}) do
    local product = B.sqr(n(0)) + B.modmul(x, r406, p)  -- the same value as a double
    assert(B.monty(product, p) == x % p)
end

-- Jacobi symbols modulo 7: squares 1, 2, 4 give 1, the others -1, multiples 0.
local symbols = {[0] = 0, 1, 1, -1, 1, -1, -1, 0}
for a = 0, 7 do assert(B.jacobi(n(a), n(7)) == symbols[a], 'jacobi ' .. a) end
assert(math.type(B.jacobi(n(2), p)) == 'integer')

-- Refusals, with their messages.
local refusals = {
    {'Subtraction error: arg1 smaller than arg2 (consider use of :modsub)', B.sub, n(1), wide},
    {'Subtraction error: arg1 smaller than arg2', B.sub, wide, B.sqr(n(1001))},
    {'cannot multiply double BIG numbers', B.mul, wide, n(2)},
    {'cannot multiply double BIG numbers', B.mul, n(2), wide},
    {'modulus cannot be a double big (dmod)', B.mod, n(5), wide},
    {'division not supported with double big modulus', B.div, n(5), wide},
    {'sqr not supported on double big numbers', B.sqr, wide},
    {'modmul not supported on double big numbers', B.modmul, wide, n(1)},
    {'modmul not supported on double big numbers', B.modmul, n(1), n(1), wide},
    {'moddiv not supported on double big numbers', B.moddiv, n(1), wide, n(7)},
    {'modsqr not supported on double big numbers', B.modsqr, wide, n(7)},
    {'modneg not supported on double big numbers', B.modneg, wide, n(7)},
    {'jacobi not supported on double big numbers', B.jacobi, wide, n(7)},
    {'modinv not supported on double big numbers', B.modinv, wide, n(7)},
    {'modinv not supported on double big numbers', B.modinv, n(3), wide},
    {'modsub not supported on double big numbers', B.modsub, n(3), n(1), wide},
    {'modrand not supported on double big numbers', B.modrand, wide},
    {'new not supported on double big numbers', B.new, 1, wide},
    {'no need for montgomery reduction: not a double big number', B.monty, n(5), p},
    {'double big modulus in montgomery reduction', B.monty, wide, wide},
    {'modulus does not match the montgomery constant in monty', B.monty, wide, n(7)},
    {'value not invertible in modinv', B.modinv, n(0), n(7)},
    {'value not invertible in modinv', B.modinv, n(6), n(9)},
    {'value not invertible in modinv', B.modinv, r, r},
    {'value not invertible in moddiv', B.moddiv, n(1), n(14), n(7)},
    {'even modulus not supported in modinv', B.modinv, n(3), n(8)},
    {'even modulus not supported in jacobi', B.jacobi, n(3), n(8)},
    {'quotient does not fit a single big in div', B.div, B.sqr(max), n(3)},
    {'addition overflow', B.add, B.sqr(max), B.sqr(max)},
    {'big class expected', B.add, n(1), 1},
    {'big class expected', B.modmul, n(1), 'x'},
    {'big class expected', B.modinv, n(1)},
    {'big class expected', B.modsub, n(1), n(2)},
    {'big class expected', B.mul, n(2), O.from_hex('02')},
}
for _, c in ipairs(refusals) do fails(c[1], table.unpack(c, 2)) end

-- A zero modulus is refused everywhere, never divided by.
local zero = n(0)
local by_zero = {
    {'mod', B.mod, n(5), zero}, {'div', B.div, n(5), zero}, {'div', B.div, wide, zero},
    {'modmul', B.modmul, n(5), n(3), zero}, {'moddiv', B.moddiv, n(5), n(3), zero},
    {'modsqr', B.modsqr, n(5), zero}, {'modneg', B.modneg, n(5), zero},
    {'modsub', B.modsub, n(5), n(3), zero}, {'modinv', B.modinv, n(5), zero},
    {'jacobi', B.jacobi, n(5), zero}, {'modrand', B.modrand, zero}, {'new', B.new, 1, zero},
    {'monty', B.monty, wide, zero},
}
for _, c in ipairs(by_zero) do fails('zero modulus in ' .. c[1], table.unpack(c, 2)) end
fails('zero modulus in mod', function() return n(5) % zero end)
fails('zero modulus in div', function() return n(5) / zero end)

-- Operands are never changed by an operation.
local x, y = n(5), B.sqr(n(3))
local _ = x + y
_ = x - n(9)
_ = B.modsub(x, y, n(7))
assert(x == n(5) and not is_double(x) and y == B.sqr(n(3)))

-- A point second is handed to the point class when it is there.
local ok, ECP = pcall(require, 'ecp')
if ok and type(ECP) == 'table' and ECP.generator then
    local G = ECP.generator()
    assert(n(7) * G == G * n(7) and n(7):__mul(G) == G * n(7))
    fails('cannot multiply double BIG numbers with ECP point, need modulo', B.mul, wide, G)
end
