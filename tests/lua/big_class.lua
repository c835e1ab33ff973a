--! conf: debug=0
-- BIG construction, export, sizes, comparison and conversion, seen from scripts.
-- The class is opened first from inside a coroutine: its tables must land in the caller.
local from_coroutine = coroutine.wrap(function() return require'korrin_big' end)()
local B = require'korrin_big'
local O = require'octet'
assert(from_coroutine == B and B == require'BIG' and B.new == big.new)

local hex = O.from_hex
local function big(h) return B.new(hex(h)) end
local function is_double(b) return not pcall(B.sqr, b) end
local r = B.new(hex('01002001800c00b809c04401c81698b381de05f095a120d3973b2099ebfebc0001'))

assert(getmetatable(B.new(1)).__name == 'korrin.big')

-- Construction: numbers through the interpreter's float, everything else through OCTET.
local constructed = {
    {'integer', 5, '05'},
    {'numeric text', '5', '05'},
    {'integral float', 5.0, '05'},
    {'text', 'abc', '616263'},
    {'negative number', -3, '00'},
    {'zero', 0, '00'},
    {'beyond 16 bits', 70000, '011170'},
    {'float precision', 16777217, '01000000'},
    {'hexadecimal digits are text', 'ff', '6666'},
    {'octet', hex('ff'), 'ff'},
    {'leading zeros dropped', hex('000102'), '0102'},
    {'48 bytes', hex(string.rep('ab', 48)), string.rep('ab', 48)},
    {'a big', big('0102'), '0102'},
}
for _, c in ipairs(constructed) do
    local b = B.new(c[2])
    assert(b:hex() == c[3], c[1] .. ': ' .. b:hex())
    assert(not is_double(b), c[1] .. ' is single')
end
assert(is_double(big(string.rep('00', 48) .. '01')), '49 bytes give a double value')
assert(big(string.rep('00', 48) .. '01'):hex() == '01', 'exported without its leading zeros')
assert(is_double(big(string.rep('ff', 96))))
fails('Cannot import BIG number', B.new, hex(string.rep('00', 97)))
fails('cannot convert nil to korin.octet', B.new, nil)
fails('cannot convert table to korin.octet', B.new, {})

-- A BIG second argument draws a uniform value below it, whatever the first.
local seen = {}
for _ = 1, 200 do
    local v = B.new('ignored', B.new(3)):int()
    assert(v >= 0 and v < 3)
    seen[v] = true
end
assert(seen[0] and seen[1] and seen[2], 'every value below the modulus is drawn')
for _ = 1, 50 do
    assert(B.random() < r and B.modrand(big('0100')) < B.new(256))
    assert(B.new(nil, B.new(1)) == B.new(0) and B.modrand(B.new(1)) == B.new(0))
end
assert(B.random() ~= B.random(), 'fresh values from the generator')

-- Export: big-endian, no leading zero bytes, zero as 00; capacity by size.
local exports = {
    {B.new(0), '00', 48}, {B.new(256), '0100', 48}, {B.new(255), 'ff', 48},
    {B.sqr(B.new(256)), '010000', 96}, {B.sqr(B.new(0)), '00', 96},
}
for _, c in ipairs(exports) do
    local o = c[1]:octet()
    assert(getmetatable(o).__name == 'korrin.octet')
    assert(o:hex() == c[2] and c[1]:hex() == c[2] and tostring(c[1]) == c[2] and o:max() == c[3])
end
assert((B.new(1) .. big('0203')):hex() == '010203')
fails('big class expected', function() return B.new(1) .. 'x' end)
fails('big class expected', function() return 'x' .. B.new(1) end)
-- OCTET reads a BIG through its octet method.
assert(O.new(B.new(258)):hex() == '0102' and O.xor(B.new(3), B.new(1)):hex() == '02')

-- Sizes: bits, and bytes as bits / 8 rounded down.
local sizes = {
    {B.new(0), 0, 0}, {B.new(1), 1, 0}, {B.new(255), 8, 1}, {B.new(256), 9, 1},
    {big(string.rep('ff', 48)), 384, 48}, {B.sqr(big(string.rep('ff', 48))), 768, 96},
}
for _, c in ipairs(sizes) do
    assert(c[1]:bits() == c[2] and B.bits(c[1]) == c[2])
    assert(c[1]:bytes() == c[3] and #c[1] == c[3] and B.bytes(c[1]) == c[3])
end

-- Conversion to a 32-bit integer: the first four bytes of the export.
local integers = {
    {B.new(200), 200}, {B.new(65536), 65536}, {big('0100000000'), 16777216},
    {big('ffffffff'), -1}, {big('7fffffff'), 2147483647}, {B.new(0), 0},
}
for _, c in ipairs(integers) do
    assert(c[1]:int() == c[2] and c[1]:integer() == c[2] and math.type(c[1]:int()) == 'integer')
end
fails('BIG too big for conversion to integer', B.sqr(B.new(2)).int, B.sqr(B.new(2)))

-- Comparison: same sizes only; <= is not (b < a).
local a, b = B.new(3), B.new(4)
assert(a < b and not (b < a) and a <= b and b <= b and not (b <= a))
assert(a == B.new(3) and a ~= b and B.eq(a, B.new(3)) and not B.eq(a, b))
assert(B.sqr(a) == B.sqr(B.new(3)) and B.sqr(a) < B.sqr(b))
local mt = getmetatable(a)
assert(mt.__lte and mt.__le == nil, 'registered as __lte')
assert(mt.__lte(a, a) and mt.__lte(a, b) and not mt.__lte(b, a))
fails('incompatible sizes: arg1 is double, arg2 is not', function() return B.sqr(a) == a end)
fails('incompatible sizes: arg2 is double, arg1 is not', function() return a < B.sqr(a) end)
fails('big class expected', function() return B.new(1) == hex('01') end)
assert(hex('01') == B.new(1), 'OCTET compares the bytes of the export')
fails('big class expected', B.eq, a, 3)

-- Only the collector destroys a BIG (see class_collectors.lua): a script's call is refused.
local kept = B.new(7)
fails("__gc of korrin.big is the collector's alone", kept.__gc, kept)
assert(B.add(kept, a) == a + B.new(7), 'left whole')

local info = B.info()
assert(info.biglen == 14 and info.dbiglen == 28 and info.modbytes == 48)
assert(info.sizeof_BIG == 56 and info.sizeof_DBIG == 112)
