-- The examples of RFC 7049, Appendix A: every example decodes to its value; the examples
-- whose encoding is the one this encoder writes (shortest lengths, byte strings for texts
-- unless a value asks for a text string, doubles for floats) also encode to their bytes.
-- Numbers follow the interpreter's model: integers beyond 32 bits and floats beyond single
-- precision decode to the nearest float (1.0e+300 to infinity).

local cbor = CBOR
local NaN = 0.0 / 0.0

local function bytes(hex)
    return (hex:gsub("%x%x", function(pair) return string.char(tonumber(pair, 16)) end))
end
local function hex(text)
    return (text:gsub(".", function(c) return string.format("%02x", c:byte()) end))
end

-- A text written as a text string (major type 3).
local text_mt = { __tocbor = function(t) return cbor.type_encoders.utf8string(t[1]) end }
local function text(s) return setmetatable({ s }, text_mt) end

local function same(a, b)
    if getmetatable(a) == text_mt then return b == a[1] end
    local kind = luatype(a)
    if kind ~= luatype(b) then return false end
    if kind == "number" then
        if a ~= a then return b ~= b end
        return a == b and math.type(a) == math.type(b) and (a ~= 0 or 1 / a == 1 / b)
    end
    if kind ~= "table" then return a == b end
    local mt = getmetatable(a)
    if mt ~= getmetatable(b) then return false end
    if mt ~= nil and a.tag ~= nil then return a.tag == b.tag and same(a.value, b.value) end
    if mt ~= nil then return a.value == b.value end -- simple values
    -- Plain tables: every entry of a has an equal entry in b, and b has no more entries.
    local count = 0
    for k, v in pairs(a) do
        count = count + 1
        local found = false
        for k2, v2 in pairs(b) do
            if same(k, k2) and same(v, v2) then
                found = true
                break
            end
        end
        if not found then return false end
    end
    for _ in pairs(b) do
        count = count - 1
    end
    return count == 0
end

local function list(from, to)
    local t = {}
    for i = from, to do t[#t + 1] = i end
    return t
end

-- { hex, value, encodes to exactly these bytes }
local examples = {
    { "00", 0, true },
    { "01", 1, true },
    { "0a", 10, true },
    { "17", 23, true },
    { "1818", 24, true },
    { "1819", 25, true },
    { "1864", 100, true },
    { "1903e8", 1000, true },
    { "1a000f4240", 1000000, true },
    { "1b000000e8d4a51000", 1000000000000 },
    { "1bffffffffffffffff", 18446744073709551615 },
    { "c249010000000000000000", cbor.tagged(2, bytes("010000000000000000")) },
    { "3bffffffffffffffff", -18446744073709551616 },
    { "c349010000000000000000", cbor.tagged(3, bytes("010000000000000000")) },
    { "20", -1, true },
    { "29", -10, true },
    { "3863", -100, true },
    { "3903e7", -1000, true },
    { "f90000", 0.0 },
    { "f98000", -0.0 },
    { "f93c00", 1.0 },
    { "fb3ff199999999999a", 1.1 },
    { "f93e00", 1.5 },
    { "f97bff", 65504.0 },
    { "fa47c35000", 100000.0 },
    { "fa7f7fffff", 3.4028234663852886e+38 },
    { "fb7e37e43c8800759c", 1.0e+300 },
    { "f90001", 5.960464477539063e-8 },
    { "f90400", 0.00006103515625 },
    { "f9c400", -4.0 },
    { "fbc010666666666666", -4.1 },
    { "f97c00", math.huge },
    { "f97e00", NaN },
    { "f9fc00", -math.huge },
    { "fa7f800000", math.huge },
    { "fa7fc00000", NaN },
    { "faff800000", -math.huge },
    { "fb7ff0000000000000", math.huge, true },
    { "fb7ff8000000000000", NaN, true },
    { "fbfff0000000000000", -math.huge, true },
    { "f4", false, true },
    { "f5", true, true },
    { "f6", cbor.null, true },
    { "f7", cbor.undefined, true },
    { "f0", cbor.simple(16), true },
    { "f818", cbor.simple(24), true },
    { "f8ff", cbor.simple(255), true },
    { "c074323031332d30332d32315432303a30343a30305a",
      cbor.tagged(0, text("2013-03-21T20:04:00Z")), true },
    { "c11a514b67b0", cbor.tagged(1, 1363896240), true },
    { "c1fb41d452d9ec200000", cbor.tagged(1, 1363896240.5) },
    { "d74401020304", cbor.tagged(23, bytes("01020304")), true },
    { "d818456449455446", cbor.tagged(24, bytes("6449455446")), true },
    { "d82076687474703a2f2f7777772e6578616d706c652e636f6d",
      cbor.tagged(32, text("http://www.example.com")), true },
    { "40", "", true },
    { "4401020304", bytes("01020304"), true },
    { "60", text(""), true },
    { "6161", text("a"), true },
    { "6449455446", text("IETF"), true },
    { "62225c", text("\"\\"), true },
    { "62c3bc", text("\u{fc}"), true },
    { "63e6b0b4", text("\u{6c34}"), true },
    { "64f0908591", text("\u{10151}"), true },
    { "80", {}, true },
    { "83010203", { 1, 2, 3 }, true },
    { "8301820203820405", { 1, { 2, 3 }, { 4, 5 } }, true },
    { "98190102030405060708090a0b0c0d0e0f101112131415161718181819", list(1, 25), true },
    { "a0", {} },
    { "a201020304", { [1] = 2, [3] = 4 }, true },
    { "a26161016162820203", { [text("a")] = 1, [text("b")] = { 2, 3 } }, true },
    { "826161a161626163", { text("a"), { [text("b")] = text("c") } }, true },
    { "a56161614161626142616361436164614461656145",
      { [text("a")] = text("A"), [text("b")] = text("B"), [text("c")] = text("C"),
        [text("d")] = text("D"), [text("e")] = text("E") }, true },
    { "5f42010243030405ff", bytes("0102030405") },
    { "7f657374726561646d696e67ff", text("streaming") },
    { "9fff", {} },
    { "9f018202039f0405ffff", { 1, { 2, 3 }, { 4, 5 } } },
    { "9f01820203820405ff", { 1, { 2, 3 }, { 4, 5 } } },
    { "83018202039f0405ff", { 1, { 2, 3 }, { 4, 5 } } },
    { "83019f0203ff820405", { 1, { 2, 3 }, { 4, 5 } } },
    { "9f0102030405060708090a0b0c0d0e0f101112131415161718181819ff", list(1, 25) },
    { "bf61610161629f0203ffff", { [text("a")] = 1, [text("b")] = { 2, 3 } } },
    { "826161bf61626163ff", { text("a"), { [text("b")] = text("c") } } },
    { "bf6346756ef563416d7421ff", { [text("Fun")] = true, [text("Amt")] = -2 } },
}

for _, example in ipairs(examples) do
    local encoding, value, canonical = example[1], example[2], example[3]
    local ok, decoded = pcall(cbor.raw_decode, bytes(encoding))
    assert(ok, encoding .. ": " .. tostring(decoded))
    assert(same(value, decoded), encoding .. ": decoded to " .. tostring(decoded))
    if canonical then
        local written = hex(cbor.raw_encode(value))
        assert(written == encoding, "encoding of " .. encoding .. " gave " .. written)
    end
end

-- Mutated examples (bytes replaced, inserted, removed): each decodes to a value whose
-- encoding reads back to the same bytes, or fails with one of the decoder's messages.
local DECODER_ERRORS = {
    "^input too short$",
    "^invalid length$",
    "^invalid chunk in indefinite%-length string$",
    "^unexpected break$",
    "^nesting deeper than 1000 levels$",
    "table index is NaN$",
}
local function is_decoder_error(err)
    for _, pattern in ipairs(DECODER_ERRORS) do
        if luatype(err) == "string" and err:find(pattern) then return true end
    end
    return false
end
local seed = 4242
local state = seed
local function next_random(n)
    state = (state * 1103515245 + 12345) & 0x7fffffff
    return state % n
end
local function mutated(data)
    local pos = next_random(#data + 1) + 1
    local piece = string.char(next_random(256))
    local kind = next_random(3)
    if kind == 0 then return data:sub(1, pos - 1) .. piece .. data:sub(pos + 1) end
    if kind == 1 then return data:sub(1, pos - 1) .. piece .. data:sub(pos) end
    return data:sub(1, pos - 1) .. data:sub(pos + 1)
end
for _, example in ipairs(examples) do
    local data = bytes(example[1])
    for round = 1, 30 do
        data = mutated(data)
        local label = example[1] .. " mutation " .. round .. " (seed " .. seed .. ")"
        local ok, value = pcall(cbor.raw_decode, data)
        if ok then
            local written = cbor.raw_encode(value)
            local again = cbor.raw_encode(cbor.raw_decode(written))
            assert(again == written, label .. ": unstable encoding")
        else
            assert(is_decoder_error(value), label .. ": " .. tostring(value))
        end
    end
end
