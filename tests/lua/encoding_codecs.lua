--! conf: debug=0
-- The text encodings of OCTET: recognisers, decoders, encoders and their refusals.
local O = require'octet'

local hex = O.from_hex
local empty = O.chop(hex('00'))

-- Recognisers: {function, text, answer}.
local recognition = {
    {O.is_hex, 'abcDEF1', true}, {O.is_hex, '', false}, {O.is_hex, 'x1', false},
    {O.is_hex, 123, true},
    {O.is_base64, '!!!!QUJD', true}, {O.is_base64, 'QUJ', false}, {O.is_base64, 'QUJDR', false},
    {O.is_base64, 'SGVsbG8=', true}, {O.is_base64, 'QUJD!A==', false},
    {O.is_url64, 'ab', false}, {O.is_url64, 'abc', true}, {O.is_url64, 'a/_-', true},
    {O.is_url64, 'ab+c', false}, {O.is_url64, 'abc=', false},
    {O.is_base58, '1112', true}, {O.is_base58, '0', false}, {O.is_base58, 'abcl', false},
    {O.is_base58, 'ab\200', false}, {O.is_base58, '', false},
    {O.is_bin, '0100 0001\t1', true}, {O.is_bin, '0102', false}, {O.is_bin, '', false},
}
for i, c in ipairs(recognition) do
    assert(c[1](c[2]) == c[3], 'recognition case ' .. i)
end
for _, name in ipairs({'is_hex', 'is_base64', 'is_url64', 'is_base58', 'is_bin'}) do
    fails('string expected', O[name], {})
end

-- Aliases are the same functions; methods are the to_ functions.
assert(O.hex == O.from_hex and O.base64 == O.from_base64 and O.url64 == O.from_url64)
assert(O.base58 == O.from_base58 and O.bin == O.from_bin)
assert(O.str == O.from_string and O.string == O.from_string and O.from_str == O.from_string)
assert(O.to_str == O.to_string)
local m = getmetatable(O.zero(1))
assert(m.hex == O.to_hex and m.base64 == O.to_base64 and m.url64 == O.to_url64)
assert(m.base58 == O.to_base58 and m.bin == O.to_bin and m.__tostring == O.to_base64)
assert(m.string == O.to_string and m.str == O.to_string)

-- Hex: either case in, lower case out; refusals answer false.
assert(hex('ABCDEF') == hex('abcdef') and hex('ABCDEF'):hex() == 'abcdef')
assert(hex('abcdef'):max() == 3)
assert(empty:hex() == '')
for _, bad in ipairs({'abc', 'xyz', '', {}}) do
    assert(O.from_hex(bad) == false, 'from_hex refuses ' .. tostring(bad))
end
assert(O.from_hex(string.rep('ab', 2048001)) == false, 'more than 4096000 digits')
assert(#O.from_hex(string.rep('ab', 2048000)) == 2048000)

-- Base64: RFC 4648 with padding; the capacity is the decoded length.
local hello = O.from_base64('SGVsbG8=')
assert(hello:string() == 'Hello' and hello:max() == 5)
assert(O.from_base64('Zg=='):hex() == '66')
for _, bad in ipairs({'!!!!QUJD', 'QUJ', 'QQ==QQ==', 'QUJD====', 'Q===', '===='}) do
    fails('base64 string contains invalid characters', O.from_base64, bad)
end
fails('base64 string expected', O.from_base64, {})
-- Any text whose bytes fit an OCTET decodes; beyond that, OCTET creation refuses it.
assert(#O.from_base64(string.rep('A', 1365336)) == 1024002)
assert(#O.from_base64(string.rep('A', 5461332) .. 'AA==') == 4096000)
fails('execution aborted', O.from_base64, string.rep('A', 5461336))
assert(O.to_base64(hex('fbff')) == '+/8=')
fails('base64 cannot encode an empty string', O.to_base64, empty)

-- Url64: no padding, "/" read as "_", two characters make one byte.
assert(O.from_url64('ab'):hex() == '69')
assert(O.from_url64('-_8'):hex() == 'fbff' and O.from_url64('-/8') == O.from_url64('-_8'))
assert(O.from_url64('-_8'):max() == 3)
-- A final group of one character makes no whole byte: such a text was cut short.
for _, cut in ipairs({'a', 'Zm9vY', 'Zm9vYmFyZ'}) do
    fails('url64 string cannot be decoded whole: ' .. #cut .. ' characters', O.from_url64, cut)
end
assert(O.to_url64(hex('fbff')) == '-_8' and O.to_url64(O.from_string('foob')) == 'Zm9vYg')
for _, bad in ipairs({'ab+c', 'ab=', 'Zg==', ''}) do
    fails('url64 string contains invalid characters', O.from_url64, bad)
end
fails('url64 string expected', O.from_url64, {})
fails('url64 cannot encode an empty string', O.to_url64, empty)

-- Base58: one zero byte per leading "1", the number in the fewest bytes.
assert(O.from_base58('1112'):hex() == '00000001')
assert(O.from_base58('111'):hex() == '000000')
assert(O.from_base58('JxF12TrwUP45BMd'):string() == 'Hello World')
assert(O.to_base58(O.from_string('Hello World')) == 'JxF12TrwUP45BMd')
assert(O.to_base58(hex('000000')) == '111')
assert(O.to_base58(hex('00eb15231dfceb60925886b67d065299925915aeb172c06647')) ==
       '1NS17iag9jJgTHD1VXjvLCEnZuQ3rJDE9L')
fails('base58 cannot encode octets smaller than 3 bytes', O.to_base58, hex('0102'))
fails('base58 cannot encode', O.to_base58, empty)
for _, bad in ipairs({'0', 'O', 'I', 'abcl', 'ab\255', ''}) do
    fails('base58 string contains invalid characters', O.from_base58, bad)
end
fails('base58 string expected', O.from_base58, {})

-- Binary: white space skipped, an incomplete final byte dropped.
assert(O.from_bin('0100 0001 1'):hex() == '41')
assert(O.from_bin('01000001'):max() == 12)
assert(#O.from_bin('0101') == 0)
assert(O.to_bin(hex('41ff')) == '0100000111111111')
fails('operation aborted', O.from_bin, '')
fails('operation aborted', O.from_bin, '012')
fails('operation aborted', O.from_bin, string.rep('0', 2048001))
fails('binary string sequence expected', O.from_bin, {})

-- Strings: byte for byte; a text holding a zero byte is refused, never cut there.
assert(O.to_string(hex('410042')) == 'A')
fails('from_string: zero byte in the text at byte 2', O.from_string, 'a\0b')
fails('operation aborted', O.from_string, '')
fails('zero byte in the text at byte 1', O.from_string, '\0a')
fails('string expected', O.from_string, {})
assert(O.from_string(12):string() == '12')

-- The to_ functions take whatever converts to an OCTET.
assert(O.to_hex('abc') == '616263' and O.to_hex(5) == '35')
assert(O.to_base64('Hello') == 'SGVsbG8=')
fails('cannot convert table to korin.octet', O.to_hex, {})

-- Round trips of random bytes through every encoding.
for _, n in ipairs({3, 4, 5, 31, 32, 33, 1000}) do
    local r = O.random(n)
    assert(O.from_hex(r:hex()) == r, 'hex ' .. n)
    assert(O.from_base64(r:base64()) == r, 'base64 ' .. n)
    assert(O.from_url64(r:url64()) == r, 'url64 ' .. n)
    assert(O.from_base58(r:base58()) == r, 'base58 ' .. n)
    assert(O.from_bin(r:bin()) == r, 'bin ' .. n)
end
