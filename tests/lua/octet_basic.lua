--! conf: debug=0
-- OCTET construction, operators and byte functions, seen from scripts.
local O = require'octet'

local hex = O.from_hex
local empty = O.chop(hex('00'))  -- the first part of a chop at 0

assert(getmetatable(O.zero(1)).__name == 'korrin.octet')
assert(#empty == 0)

-- Length and capacity of what each constructor makes.
local capacities = {
    {'zero(5)', O.zero(5), 5, 5},
    {'new of a string', O.new('abc'), 3, 4},
    {'from_string', O.from_string('abc'), 3, 3},
    {'new of an octet', O.new(hex('0102')), 2, 3},
    {'from_number', O.from_number(1), 16, 16},
    {'concat', O.concat('ab', 'cde'), 5, 5},
    {'random', O.random(7), 7, 7},
}
for _, c in ipairs(capacities) do
    assert(#c[2] == c[3] and c[2]:max() == c[4], c[1])
end
local all = O.zero()
assert(#all == 4096000 and all:max() == 4096000 and all:hex():sub(1, 4) == '0000')
all = nil
assert(O.zero(3):hex() == '000000')

-- Strings are read as texts, numbers as their decimal text. A text holding a zero byte is
-- refused rather than cut there: a digest or a signature of it would cover only the bytes before
-- the zero, and a message differing after it would verify too.
assert(O.new(42):string() == '42' and O.new(1.5):string() == '1.5')
local methods = getmetatable(O.zero(1))
assert(methods.pad('AB'):hex() == '004142', 'capacity of the text and one more')
local zero_refused = 'zero byte in the text at byte 2: failed implicit conversion'
fails(zero_refused, methods.pad, 'A\0B')
fails(zero_refused, sha256, 'A\0B')
fails(zero_refused, ECDH.sign, O.random(32), 'A\0 to Eve')
fails(zero_refused, O.new, 'A\0')
for _, bad in ipairs({{{}, 'cannot convert table to korin.octet'},
                      {true, 'cannot convert boolean to korin.octet'},
                      {'', 'failed implicit conversion from string to octet'}}) do
    fails(bad[2], O.new, bad[1])
end
fails('cannot convert no value to korin.octet', O.new)

-- Size limits of creation.
fails('Cannot create a zero length octet', O.zero, 0)
fails('Cannot create a zero length octet', O.zero, -1)
fails('execution aborted', O.zero, 4096001)
fails('NULL variable in new_random', O.random, 0)
fails('NULL variable in new_random', O.random, 'x')
fails('execution aborted', O.random, -3)
fails('execution aborted', O.random, 5000000)
assert(#O.random(2.9) == 2)

-- from_number: eight zero bytes, then 64 bits big-endian through a float.
assert(O.from_number(1):hex() == '00000000000000000000000000000001')
assert(O.from_number(-1):hex() == '0000000000000000ffffffffffffffff')
assert(O.from_number(16777217) == O.from_number(16777216))
assert(O.from_number('258'):hex():sub(-4) == '0102')
fails('O.from_number input is not a number', O.from_number, 'x')
fails('O.from_number input is not a number', O.from_number, 1.5)

-- pad: right-aligned behind zeros, or cut; the default size is the capacity.
assert(hex('0102'):pad(4):hex() == '00000102')
assert(hex('0102'):pad(1):hex() == '01')
assert(hex('0102'):pad():hex() == '0102')
assert(O.new(hex('0102')):pad():hex() == '000102')
fails('execution aborted', function() return hex('01'):pad(0) end)

-- chop
local head, tail = O.chop(hex('0102030405'), 2)
assert(head:hex() == '0102' and tail:hex() == '030405')
assert(head:max() == 6 and tail:max() == 3)
head, tail = O.chop(hex('0102'))
assert(#head == 0 and tail:hex() == '0102')
fails('cannot chop octet of size 5 to higher length 5', O.chop, hex('0102030405'), 5)
fails('cannot chop octet of size 0 to higher length 0', O.chop, empty, 0)
fails('negative', O.chop, hex('0102'), -1)

-- xor keeps the first operand's length, the capacity of the longer one.
local short, long = hex('0f0f'), hex('01020304')
local x = short ~ long
assert(x:hex() == '0e0d' and x:max() == 4)
x = O.xor(long, short)
assert(x:hex() == '0e0d0304' and x:max() == 4)
assert((hex('41') ~ 'A'):hex() == '00')
fails('execution aborted', O.xor, empty, empty)

-- concat and ..
assert(O.concat(hex('01'), 'AB'):hex() == '014142')
assert(('AB' .. hex('01')):hex() == '414201')
assert((hex('01') .. 5):hex() == '0135')
fails(zero_refused, function() return 'A\0B' .. hex('01') end)
fails('octet or string expected in concat', O.concat, hex('01'), {})
fails('octet or string expected in concat', function() return hex('01') .. true end)
fails('execution aborted', O.concat, '', empty)

-- Equality compares bytes; a string is never equal to an OCTET under ==.
assert(hex('0102') == hex('0102') and hex('0102') ~= hex('0103'))
assert(hex('0102') ~= hex('010200'))
assert(O.from_string('abc') ~= 'abc' and O.from_string('abc'):eq('abc'))
assert(not hex('01'):eq(hex('0100')))

-- fill repeats the source over the whole capacity, in place.
local f = O.zero(5)
assert(f:fill(hex('0102')) == nil and f:hex() == '0102010201')
local self_fill = O.new(hex('abcd'))
self_fill:fill(self_fill)
assert(self_fill:hex() == 'abcdab')
fails('empty source', function() O.zero(2):fill(empty) end)
fails('korrin.octet expected', function() O.zero(2).fill('ab', 'cd') end)

-- to_array gives signed bytes.
local arr = hex('ff0180'):array()
assert(#arr == 3 and arr[1] == -1 and arr[2] == 1 and arr[3] == -128)
fails('array cannot encode an empty octet', O.to_array, empty)

-- Byte frequencies and entropy.
local freq = O.zero(300):bytefreq()
assert(#freq == 256 and freq[1] == 300 and freq[256] == 0)
assert(O.bytefreq(hex('ff'))[256] == 1)
local normalised, bits, h = O.from_string('abcd'):entropy()
assert(math.abs(normalised - 1) < 1e-6 and math.abs(bits - 2) < 1e-6 and math.abs(h - 2) < 1e-6)
normalised, bits, h = O.zero(8):entropy()
assert(normalised ~= normalised and bits == 0 and h == 0, 'one byte value: 0 / 0')
normalised, bits, h = hex('00000001'):entropy()
assert(math.abs(h - 0.8112781) < 1e-5 and bits == 1)

-- Hamming distances.
assert(O.hamming(hex('00ff'), hex('0f0f')) == 8)
assert(hex('00'):hamming(hex('00')) == 0)
fails('execution aborted', O.hamming, hex('00'), hex('0000'))
local nine = hex('000000000000000000')
assert(O.popcount_hamming(nine, hex('0000000000000000ff')) == 0, 'the tail is not counted')
assert(O.popcount_hamming(nine, hex('070000000000000000')) == 3)
assert(O.popcount_hamming(hex('ff'), nine) == 0)
assert(nine:popcount_hamming(hex('00000000000000ff00ffff')) == 8)

-- Text form and the collector.
assert(tostring(hex('414243')) == 'QUJD')
fails('base64 cannot encode an empty string', tostring, empty)
-- Only the collector destroys an OCTET (see class_collectors.lua): a script's call is refused.
local kept = O.from_string('abc')
fails("__gc of korrin.octet is the collector's alone", kept.__gc, kept)
assert(#kept == 3 and kept:str() == 'abc')
kept = nil
collectgarbage('collect')

-- The class opened for the first time from inside a coroutine.
local from_coroutine = coroutine.wrap(function() return require'OCTET' end)()
assert(from_coroutine == require'octet' and from_coroutine.from_hex == O.from_hex)
