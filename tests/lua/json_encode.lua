-- JSON encoding: canonical compact text, number forms, escapes, table shapes, class values.

local function ends_with(text, tail)
    return luatype(text) == "string" and text:sub(-#tail) == tail
end

local function check_failure(label, fn, message)
    local ok, err = pcall(fn)
    assert(not ok, label .. ": expected the error " .. message)
    assert(ends_with(err, message), label .. ": got '" .. tostring(err) .. "'")
end

-- Values and the exact text they encode to.
local shared = { 1 }
local encodings = {
    { "empty table", {}, "[]" },
    { "keys sorted", { b = 1, a = 2 }, '{"a":2,"b":1}' },
    { "nested, no white space", { a = 1, b = { 2, 3 } }, '{"a":1,"b":[2,3]}' },
    { "byte order of keys", { b = 1, B = 2, ["a b"] = 3, [""] = 4 }, '{"":4,"B":2,"a b":3,"b":1}' },
    { "float with fraction", { 10 / 4 }, "[2.5]" },
    { "integral float", { 6 / 3 }, "[2.0]" },
    { "integer", { 7 }, "[7]" },
    { "negative numbers", { -7, -0.5, -2.0 }, "[-7,-0.5,-2.0]" },
    { "seven significant digits", { 1 / 3, 123456789.0, 0.1 }, "[0.3333333,1.234568e+08,0.1]" },
    { "large float", { 1e20 }, "[1e+20]" },
    { "integer limits", { math.maxinteger, math.mininteger }, "[2147483647,-2147483648]" },
    { "booleans", { true, false }, "[true,false]" },
    { "named escapes", { "\\ \" \b \f \n \r \t" }, '["\\\\ \\" \\b \\f \\n \\r \\t"]' },
    { "other control bytes", { "\0\1\27\31" }, '["\\u0000\\u0001\\u001b\\u001f"]' },
    { "line feed and byte 1", { "\n\1" }, '["\\n\\u0001"]' },
    { "slash, DEL and UTF-8 as they are", { "/\127\195\169\244\143\191\191" },
      '["/\127\195\169\244\143\191\191"]' },
    { "UTF-8 key", { ["\226\130\172"] = 1 }, '{"\226\130\172":1}' },
    { "lone surrogate codes back as their escapes", { "a\237\160\189b\237\184\128\n" },
      '["a\\ud83db\\ude00\\n"]' },
    { "shared table side by side", { a = shared, b = shared }, '{"a":[1],"b":[1]}' },
    { "empty dictionary is an empty list", { a = {} }, '{"a":[]}' },
}

for _, case in ipairs(encodings) do
    local label, value, expected = case[1], case[2], case[3]
    local got = JSON.raw_encode(value)
    assert(got == expected, label .. ": got " .. tostring(got) .. ", expected " .. expected)
    assert(JSON.encode(value) == expected, label .. ": encode differs from raw_encode")
end

-- Scalars at the top level: a number comes back as the number itself.
assert(JSON.raw_encode(7) == 7 and math.type(JSON.raw_encode(7)) == "integer")
assert(JSON.raw_encode(2.5) == 2.5)
assert(JSON.raw_encode("a") == '"a"')
assert(JSON.raw_encode(nil) == "null")
assert(JSON.raw_encode(true) == "true")

-- Functions are written as their address text.
local hook = JSON.raw_encode({ hook = print })
local address = tostring(print):match("(0x%x+)")
assert(hook == '{"hook":"' .. address .. '"}', "function address: " .. hook)

-- Equal data gives equal text, whatever the order of insertion.
local forward, backward = {}, {}
for i = 1, 50 do
    forward["k" .. i] = i
end
for i = 50, 1, -1 do
    backward["k" .. i] = i
end
assert(JSON.raw_encode(forward) == JSON.raw_encode(backward), "insertion order leaked")

-- Tables the encoder refuses.
local cycle = {}
cycle.self = { cycle }
local failures = {
    { "hole in a list", { [1] = 1, [3] = 3 }, "invalid table: sparse array" },
    { "list with a text key", { 1, x = 2 }, "invalid table: mixed or invalid key types" },
    { "only the key 2", { [2] = 1 }, "invalid table: mixed or invalid key types" },
    { "boolean key", { [true] = 1 }, "invalid table: mixed or invalid key types" },
    { "cycle", cycle, "circular reference" },
    { "nesting beyond the decoder's depth", (function()
        local t = {}
        for _ = 1, 1001 do t = { t } end
        return t
    end)(), "nesting deeper than 1000 levels" },
    { "coroutine", { coroutine.create(print) }, "unexpected type 'thread'" },
    { "raw class value", { O.from_hex("01") }, "unexpected type 'korrin.octet'" },
    { "infinity", { 1 / 0 }, "cannot encode a non-finite number: inf" },
    { "negative infinity", { a = -1 / 0 }, "cannot encode a non-finite number: -inf" },
    { "not a number", { 0 / 0 }, "cannot encode a non-finite number: nan" },
    { "bare infinity", 1 / 0, "cannot encode a non-finite number: inf" },
    { "stray continuation byte", { "a\128" },
      "cannot encode text that is not valid UTF-8 (byte 2)" },
    { "FF before continuation bytes", { "ab\255" .. string.rep("\178", 8) },
      "cannot encode text that is not valid UTF-8 (byte 3)" },
    { "F8 starts no sequence", { "\248\136\128\128\128" },
      "cannot encode text that is not valid UTF-8 (byte 1)" },
    { "truncated sequence", { "\226\130" }, "cannot encode text that is not valid UTF-8 (byte 1)" },
    { "overlong form", { "\192\128" }, "cannot encode text that is not valid UTF-8 (byte 1)" },
    { "beyond U+10FFFF", { "\244\144\128\128" },
      "cannot encode text that is not valid UTF-8 (byte 1)" },
    { "surrogate pair in three-byte forms", { "a\237\160\189\237\184\128" },
      "cannot encode text that is not valid UTF-8 (byte 2)" },
    { "invalid key", { ["\255"] = 1 }, "cannot encode text that is not valid UTF-8 (byte 1)" },
}
for _, case in ipairs(failures) do
    check_failure(case[1], function() return JSON.raw_encode(case[2]) end, case[3])
end

-- Keys of different kinds cannot be sorted: the interpreter's comparison error.
local ok, err = pcall(JSON.raw_encode, { [2] = 1, x = 1 })
assert(not ok and err:find("attempt to compare", 1, true), "mixed keys: " .. tostring(err))

-- Class values, at any depth and as keys, are written in the configured output encoding.
local bytes = O.from_hex("010203")
local with_classes = { a = bytes, list = { bytes, { deep = bytes } }, n = 1 }
assert(JSON.encode(with_classes) == '{"a":"AQID","list":["AQID",{"deep":"AQID"}],"n":1}')
assert(JSON.encode({ [bytes] = 1 }) == '{"AQID":1}', "class key")
-- More keys than fit the encoder's short list, one of them a class value, sorted as texts.
local many, written = { [bytes] = 0 }, { 'AQID' }
for i = 1, 40 do
    many['k' .. i] = i
    written[#written + 1] = 'k' .. i
end
table.sort(written)
for i, key in ipairs(written) do written[i] = '"' .. key .. '":' .. (key == 'AQID' and 0 or key:sub(2)) end
assert(JSON.encode(many) == '{' .. table.concat(written, ',') .. '}', "many keys and a class key")
assert(JSON.encode({ big = BIG.new(O.from_hex("ff")) }) == '{"big":"/w=="}', "BIG value")

local saved = CONF.output.encoding
CONF.output.encoding = output_encoding("hex")
local hex_text = JSON.encode({ bytes })
CONF.output.encoding = saved
assert(hex_text == '["010203"]', "hex output encoding: " .. hex_text)

-- The caller's table is not modified by the conversion.
assert(with_classes.a == bytes and with_classes.list[2].deep == bytes)

-- auto picks the direction by type.
assert(JSON.auto({ x = 1 }) == '{"x":1}')
assert(JSON.auto('{"x":1}').x == 1)
check_failure("auto of a number", function() return JSON.auto(5) end,
    "JSON.auto unrecognised input type: number")

-- Every text the decoder gives encodes back to a document that reads as the same text.
local decoded_texts = {
    '["\\ud83dx"]', '["\\ude00"]', '["a\\u0000b"]', '["\\u00e9\\ud83d\\ude00"]',
}
for _, text in ipairs(decoded_texts) do
    local value = JSON.raw_decode(text)
    local again = JSON.raw_decode(JSON.raw_encode(value))
    assert(again[1] == value[1], "round trip of " .. text)
end

-- A conversion function that empties the table being written and runs the collector: the
-- keys being written stay alive, and the values are read as they are when their turn comes.
local json = require('json')
local victim = { a = O.from_string("x"), b = 1, c = { 2 } }
local emptied = json.encode_with(victim, function()
    for k in pairs(victim) do victim[k] = nil end
    collectgarbage()
    return "z"
end)
assert(emptied == '{"a":"z","b":null,"c":null}', "encode while emptied: " .. emptied)

-- Texts are read sixteen and eight bytes at a time: a byte that needs an escape, or starts a
-- UTF-8 sequence, is written right at every position of a run, and a malformed one is refused.
local specials = {
    { '"', '\\"' }, { '\\', '\\\\' }, { '\n', '\\n' }, { '\1', '\\u0001' }, { '\31', '\\u001f' },
    { '\127', '\127' }, { '\195\169', '\195\169' }, { ' ', ' ' },
}
for at = 0, 40 do
    for _, case in ipairs(specials) do
        local text = string.rep('a', at) .. case[1] .. string.rep('b', 40 - at)
        local written = JSON.raw_encode({ text })
        local expected = '["' .. string.rep('a', at) .. case[2] .. string.rep('b', 40 - at) .. '"]'
        assert(written == expected, 'escape at ' .. at .. ': ' .. written)
        assert(JSON.raw_decode(written)[1] == text, 'read back at ' .. at)
    end
    local broken = string.rep('a', at) .. '\255' .. string.rep('b', 40 - at)
    assert(not pcall(JSON.raw_encode, { broken }), 'a byte FF at ' .. at .. ' is refused')
end
