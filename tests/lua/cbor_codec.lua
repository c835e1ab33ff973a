-- CBOR codec: encoding forms, canonical map order, class values through CBOR.encode,
-- decoding options, simple and tagged values, errors, and the round trip against JSON.

local cbor = CBOR

local function bytes(hex)
    return (hex:gsub("%x%x", function(pair) return string.char(tonumber(pair, 16)) end))
end
local function hex(text)
    return (text:gsub(".", function(c) return string.format("%02x", c:byte()) end))
end

local function ends_with(text, tail)
    return luatype(text) == "string" and text:sub(-#tail) == tail
end

local function check_failure(label, fn, message)
    local ok, err = pcall(fn)
    assert(not ok, label .. ": expected the error " .. message)
    assert(ends_with(err, message), label .. ": got '" .. tostring(err) .. "'")
end

-- Values compared with their number kinds (integer or float).
local function same(a, b)
    if luatype(a) ~= "table" or luatype(b) ~= "table" then
        return a == b and math.type(a) == math.type(b)
    end
    for k, v in pairs(a) do
        if not same(v, b[k]) then return false end
    end
    for k in pairs(b) do
        if a[k] == nil then return false end
    end
    return true
end

-- Encoding forms.
local encodings = {
    { "23 in the initial byte", 23, "17" },
    { "24 in one byte", 24, "1818" },
    { "255 in one byte", 255, "18ff" },
    { "256 in two bytes", 256, "190100" },
    { "500", 500, "1901f4" },
    { "65536 in four bytes", 65536, "1a00010000" },
    { "largest integer", math.maxinteger, "1a7fffffff" },
    { "-1", -1, "20" },
    { "-25", -25, "3818" },
    { "smallest integer", math.mininteger, "3a7fffffff" },
    { "1.5 as a double", 1.5, "fb3ff8000000000000" },
    { "integral float stays a float", 2.0, "fb4000000000000000" },
    { "text as a byte string", "ab", "426162" },
    { "24-byte text", string.rep("x", 24), "5818" .. string.rep("78", 24) },
    { "nil", nil, "f6" },
    { "empty table is an empty array", {}, "80" },
    { "list", { 10, 20 }, "820a14" },
    -- Keys by their encodings: shorter first, then by bytes.
    { "map keys in canonical order", { b = 1, aa = 2, [5] = 3 },
      "a3" .. "0503" .. "416201" .. "42616102" },
    { "mixed keys", { [1] = "a", b = 2, [-1] = 3, [true] = 4 },
      "a4" .. "014161" .. "2003" .. "f504" .. "416202" },
    { "null and undefined", { cbor.null, cbor.undefined }, "82f6f7" },
    { "tagged", cbor.tagged(1, 1363896240), "c11a514b67b0" },
    { "simple with its own bytes", cbor.simple(99, "mine", "\248\099"), "f863" },
}
for _, case in ipairs(encodings) do
    local got = hex(cbor.raw_encode(case[2]))
    assert(got == case[3], case[1] .. ": got " .. got .. ", expected " .. case[3])
end

-- A function is written as the byte string of its address text.
local address = tostring(print):match("(0x%x+)")
assert(cbor.raw_encode(print) == string.char(0x40 + #address) .. address)

-- Keys 1 .. n make an array whatever the order they were stored in.
local reversed = {}
for i = 30, 1, -1 do
    reversed[i] = i
end
assert(cbor.raw_encode(reversed):byte() == 0x98, "reverse-filled list is not an array")

-- Equal data gives equal bytes, whatever the order of insertion.
local forward, backward = {}, {}
for i = 1, 40 do
    forward["k" .. i] = { i, "v" .. i }
end
for i = 40, 1, -1 do
    backward["k" .. i] = { i, "v" .. i }
end
assert(cbor.raw_encode(forward) == cbor.raw_encode(backward), "insertion order leaked")

-- Encoders a metatable may use, and encoders given by the options.
local te = cbor.type_encoders
assert(hex(te.utf8string("a")) == "6161" and hex(te.bytestring("a")) == "4161")
assert(hex(te.array({ 1, 2, x = 3 })) == "820102", "array encoder keeps the list part")
assert(te.dict == te.map and hex(te.map({ 1, 2 })) == "a201010202", "map encoder")
local named_order = setmetatable({ "z", "a", z = 1, a = 2 }, { __tocbor = te.ordered_map })
assert(hex(cbor.raw_encode(named_order)) == "a2417a01416102", "ordered map by its list part")
assert(hex(te.ordered_map({ b = 1, a = 2 })) == "a2416102416201", "ordered map by sorted keys")
local point_mt = {}
local point = setmetatable({ 1, 2 }, point_mt)
assert(hex(cbor.raw_encode({ point }, { [point_mt] = function() return "\245" end })) == "81f5")

-- Decoding.
local decodings = {
    { "null is a value, not nil", "a14161f6", { a = cbor.null } },
    { "undefined", "f7", cbor.undefined },
    { "simple 20 and 21", "82f4f5", { false, true } },
    { "simple value in the next byte", "f814", false },
    { "unknown simple value", "f0", cbor.simple(16) },
    { "indefinite byte string", "5f41614162ff", "ab" },
    { "indefinite text string", "7f6161ff", "a" },
    { "text string", "6449455446", "IETF" },
    { "32-bit limit", "1a7fffffff", math.maxinteger },
    { "beyond 32 bits is a float", "1a80000000", 2147483648.0 },
    { "smallest negative integer", "3a7fffffff", math.mininteger },
    { "beyond the smallest negative", "3a80000000", -2147483649.0 },
    { "half float subnormal", "f90001", 2.0 ^ -24 },
    { "single float", "fa3fc00000", 1.5 },
    { "first item only", "0102", 1 },
    { "map with integer keys", "a201020304", { [1] = 2, [3] = 4 } },
    { "unknown tag", "d8641864", cbor.tagged(100, 100) },
}
for _, case in ipairs(decodings) do
    local ok, value = pcall(cbor.raw_decode, bytes(case[2]))
    assert(ok and same(value, case[3]), case[1] .. ": " .. tostring(value))
end

-- Decoding options: more input on demand, simple values, tags.
local pieces = { bytes("6161"), bytes("83"), bytes("0102"), bytes("03") }
local function supply() return table.remove(pieces, 1) end
local streamed = cbor.raw_decode(bytes("a1"), supply)
assert(same(streamed, { a = { 1, 2, 3 } }), "more() as the options")
pieces = { bytes("6161"), bytes("01") }
streamed = cbor.raw_decode(bytes("a1"), { more = supply })
assert(same(streamed, { a = 1 }), "more() in an options table")
check_failure("more() without more", function() return cbor.raw_decode(bytes("a1"), supply) end,
    "input too short")
local custom = cbor.raw_decode(bytes("82f0d86318ff"), {
    simple = function(v) return "simple " .. v end,
    [99] = function(v) return v * 2 end,
})
assert(custom[1] == "simple 16" and custom[2] == 510, "simple and tag decoders of the call")
cbor.tagged_decoders[1] = function(v) return "epoch " .. v end
local registered = cbor.raw_decode(bytes("c11a514b67b0"))
cbor.tagged_decoders[1] = nil
assert(registered == "epoch 1363896240", "registered tag decoder")

-- Tags beyond the interpreter's integers keep their exact value: they encode back to the
-- bytes they were read from (in the shortest form) and print as their decimal value.
local wide_tags = {
    { "largest tag", "dbffffffffffffffff00", "dbffffffffffffffff00", "18446744073709551615(0)" },
    { "smallest 64-bit tag", "db000000010000000000", "db000000010000000000", "4294967296(0)" },
    { "largest 32-bit tag", "daffffffff00", "daffffffff00", "4294967295(0)" },
    { "32-bit tag in eight bytes", "db00000000ffffffff00", "daffffffff00", "4294967295(0)" },
    { "tag just past the integers", "da8000000100", "da8000000100", "2147483649(0)" },
}
for _, case in ipairs(wide_tags) do
    local value = cbor.raw_decode(bytes(case[2]))
    local again = hex(cbor.raw_encode(value))
    assert(again == case[3], case[1] .. ": encoded as " .. again)
    assert(tostring(value) == case[4], case[1] .. ": printed as " .. tostring(value))
end
local retagged = cbor.raw_decode(bytes("dbffffffffffffffff00"))
retagged.tag = 5
assert(hex(cbor.raw_encode(retagged)) == "c500", "a changed tag is encoded as changed")

-- Keys that encode alike (equal tables) are ordered by their values, so the bytes do not
-- depend on where the keys live in memory.
local function tied_keys(order)
    local t = {}
    for _, v in ipairs(order) do
        t[{ 1 }] = v
    end
    t[2.5], t[true], t[{}] = "f", "b", "e"
    return hex(cbor.raw_encode(t))
end
local tied = tied_keys({ "x", "y", "z" })
assert(tied == "a6" .. "80" .. "4165" .. "f5" .. "4162" .. "8101" .. "4178" .. "8101" .. "4179"
    .. "8101" .. "417a" .. "fb4004000000000000" .. "4166", "tied keys: " .. tied)
for _, order in ipairs({ { "z", "y", "x" }, { "y", "z", "x" } }) do
    collectgarbage()
    assert(tied_keys(order) == tied, "tied keys in another order")
end

-- Text forms of simple and tagged values.
assert(tostring(cbor.null) == "null" and tostring(cbor.undefined) == "undefined")
assert(tostring(cbor.simple(16)) == "simple(16)")
assert(tostring(cbor.tagged(1, 5)) == "1(5)")

-- Errors.
local cycle = {}
cycle[1] = { cycle }
local decode = cbor.raw_decode
local failures = {
    { "truncated", decode, bytes("1901"), "input too short" },
    { "empty input", decode, "", "input too short" },
    { "truncated string", decode, bytes("4301"), "input too short" },
    -- Lengths near the integers' limit, whose end position would wrap around.
    { "text of 2^31-1 bytes, 3 given", decode, bytes("7a7fffffff616263"), "input too short" },
    { "bytes of 2^31-2 bytes in a map", decode, bytes("a161615a7ffffffe00"), "input too short" },
    { "text of 2^32-1 bytes", decode, bytes("7affffffff616263"), "input too short" },
    { "text of 2^63-1 bytes", decode, bytes("7b7fffffffffffffff61"), "input too short" },
    { "array of 2^31-1 items", decode, bytes("9a7fffffff01"), "input too short" },
    { "unterminated indefinite array", decode, bytes("9f01"), "input too short" },
    { "additional information 28", decode, bytes("1c"), "invalid length" },
    { "additional information 30 in a map", decode, bytes("be"), "invalid length" },
    { "indefinite integer", decode, bytes("1f"), "invalid length" },
    { "float with information 28", decode, bytes("fc"), "invalid length" },
    { "wrong chunk type", decode, bytes("5f6161ff"), "invalid chunk in indefinite-length string" },
    { "stray break", decode, bytes("ff"), "unexpected break" },
    { "stray break in an array", decode, bytes("81ff"), "unexpected break" },
    { "stray break as a map value", decode, bytes("bf4161ff"), "unexpected break" },
    { "stray break after a tag", decode, bytes("c1ff"), "unexpected break" },
    { "deep nesting", decode, string.rep("\129", 5000) .. "\0", "nesting deeper than 1000 levels" },
    { "deep tags", decode, string.rep("\193", 5000) .. "\0", "nesting deeper than 1000 levels" },
    { "decode of a number", decode, 5,
      "bad argument #1 to 'decode' (string expected, got number)" },
    { "decode options", function() return decode("\0", 5) end, nil,
      "bad argument #2 to 'decode' (function or table expected, got number)" },
    { "raw class value", cbor.raw_encode, { O.from_hex("01") }, "can't encode userdata" },
    { "cycle", cbor.raw_encode, cycle, "circular reference" },
    { "simple out of range", cbor.simple, 256,
      "bad argument #1 to 'simple' (integer in range 0..255 expected)" },
    { "simple not an integer", cbor.simple, 1.5,
      "bad argument #1 to 'simple' (integer in range 0..255 expected)" },
    { "negative tag", cbor.tagged, -1, "bad argument #1 to 'tagged' (positive integer expected)" },
    { "encode of a number", CBOR.encode, 5, "CBOR encode argument needs to be a table" },
    { "auto of a number", CBOR.auto, 5, "CBOR.auto unrecognised input type: number" },
}
for _, case in ipairs(failures) do
    check_failure(case[1], function() return case[2](case[3]) end, case[4])
end
-- A large depth within the limit decodes.
local nested = cbor.raw_decode(string.rep("\129", 999) .. "\0")
for _ = 1, 999 do
    nested = nested[1]
end
assert(nested == 0)

-- CBOR.encode writes class values as texts in their entry's encoding.
local octet = O.from_hex("010203")
assert(hex(CBOR.encode({ a = octet })) == "a14161" .. "44" .. hex("AQID"), "octet in base64")
assert(hex(CBOR.encode({ a = { b = { octet } } })) == "a14161a1416281" .. "44" .. hex("AQID"),
    "deep octet")
KOR.CODEC.as_hex = { name = "as_hex", encoding = "hex" }
local by_codec = CBOR.encode({ as_hex = octet, other = octet })
KOR.CODEC.as_hex = nil
-- The shorter key comes first.
local expected_by_codec = "a2" .. "45" .. hex("other") .. "44" .. hex("AQID")
    .. "46" .. hex("as_hex") .. "46" .. hex("010203")
assert(hex(by_codec) == expected_by_codec, "per-entry encoding: " .. hex(by_codec))
local source = { a = octet, list = { octet } }
CBOR.encode(source)
assert(source.a == octet and source.list[1] == octet, "CBOR.encode changed its argument")
assert(same(CBOR.auto(CBOR.auto({ x = 1 })), { x = 1 }), "auto in both directions")

-- OUT printed through CBOR reads back as the same values as through JSON.
local out = {
    a = "AQID",
    n = 7,
    f = 2.5,
    g = 2.0,
    neg = -12,
    yes = true,
    no = false,
    list = { "x", "y", { 1, 2 } },
    nested = { k = { deep = { 1, { z = "w" } } }, empty = {} },
    octet = octet,
    text = "line\nfeed \"quoted\" \0 \195\169",
}
local via_json = JSON.decode(JSON.encode(out))
local via_cbor = CBOR.decode(CBOR.encode(out))
assert(same(via_cbor, via_json), "CBOR and JSON paths differ")
assert(via_cbor.octet == "AQID")
-- Byte strings carry any bytes, also those that are not UTF-8 and that JSON refuses.
assert(CBOR.decode(CBOR.encode({ t = "\255\0\128" })).t == "\255\0\128")

-- Random trees: both paths agree, and re-encoding gives the same bytes.
local seed = 20240229
local state = seed
local function next_random(n)
    state = (state * 1103515245 + 12345) & 0x7fffffff
    return state % n
end
-- Texts of printable characters and a few longer UTF-8 sequences, which both paths take.
local WIDE = { "\195\169", "\226\130\172", "\240\159\152\128" }
local function random_text()
    local chars = {}
    for i = 1, next_random(8) do
        local pick = next_random(100)
        chars[i] = pick > 96 and WIDE[pick - 96] or string.char(32 + pick % 95)
    end
    return table.concat(chars)
end
local function random_value(depth)
    local pick = next_random(depth > 3 and 5 or 7)
    if pick == 0 then return next_random(100000) - 50000 end
    if pick == 1 then return (next_random(4000) - 2000) / 8 end
    if pick == 2 then return random_text() end
    if pick == 3 then return next_random(2) == 0 end
    if pick == 4 then return math.maxinteger - next_random(3) end
    local t = {}
    if pick == 5 then
        for i = 1, next_random(5) do
            t[i] = random_value(depth + 1)
        end
    else
        for _ = 1, next_random(5) do
            t["k" .. random_text()] = random_value(depth + 1)
        end
    end
    return t
end
for round = 1, 200 do
    local tree = { root = random_value(0) }
    local encoded = CBOR.encode(tree)
    local decoded = CBOR.decode(encoded)
    local label = "random round " .. round .. " (seed " .. seed .. ")"
    assert(same(decoded, JSON.decode(JSON.encode(tree))), label .. ": CBOR and JSON paths differ")
    assert(CBOR.encode(decoded) == encoded, label .. ": re-encoding changed the bytes")
end

-- A conversion function that empties the table being written and runs the collector: the
-- keys being written stay alive, and the values are read as they are when their turn comes.
local victim = { a = O.from_string("x"), b = 1, c = { 2 } }
local emptied = cbor.encode_with(victim, function()
    for k in pairs(victim) do victim[k] = nil end
    collectgarbage()
    return "z"
end)
assert(hex(emptied) == "a3416141" .. "7a" .. "4162f64163f6", "encode while emptied: " .. hex(emptied))

-- A supplier of more input that gives something other than text ends the read.
for _, given in ipairs({ 5, {}, "" }) do
    local ok, err = pcall(cbor.raw_decode, bytes("82"), function() return given end)
    assert(not ok and err == "input too short", "more() giving " .. tostring(given) .. ": " .. tostring(err))
end

-- Nesting beyond the decoder's depth is refused in both directions.
local deep = {}
for _ = 1, 1001 do deep = { deep } end
check_failure("deep encode", function() return cbor.raw_encode(deep) end,
    "nesting deeper than 1000 levels")

-- A metatable's encoder that adds keys to the map being encoded (keys of mixed kinds) adds
-- nothing to the document: the entries are those the map had when its encoding began.
local growing = {}
local adder = setmetatable({}, {__tocbor = function()
    for i = 1, 5000 do growing["k" .. i] = i end
    return cbor.raw_encode(1)
end})
growing[1], growing.x = adder, 2
local grown = cbor.raw_decode(cbor.raw_encode(growing))
assert(grown[1] == 1 and grown.x == 2 and grown.k1 == nil, "the map as it was when encoding began")
