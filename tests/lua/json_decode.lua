-- JSON decoding: values, leniencies, every error message with its line and column,
-- unwrapping of encoded documents, nesting limit.

local function ends_with(text, tail)
    return luatype(text) == "string" and text:sub(-#tail) == tail
end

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

-- Documents and the values they decode to.
local values = {
    { "list with trailing comma", "[1,2,]", { 1, 2 } },
    { "object with trailing comma", '{"a":1,}', { a = 1 } },
    { "null value leaves the key absent", '{"a":null}', {} },
    { "null keeps its position", "[null,1]", { [2] = 1 } },
    { "the same key in two objects", '{"a":{"a":1},"b":{"a":2}}', { a = { a = 1 }, b = { a = 2 } } },
    { "empty list", "[]", {} },
    { "empty object", "{}", {} },
    { "white space everywhere", ' \t\r\n{ "a" : [ 1 , 2 ] }\n ', { a = { 1, 2 } } },
    { "integer", "[12]", { 12 } },
    { "float", "[2.5, -0.5, 1e2]", { 2.5, -0.5, 100.0 } },
    { "hexadecimal", "[0x10]", { 16 } },
    { "leading zeros", "[007]", { 7 } },
    { "integer beyond 32 bits becomes a float", "[4294967296]", { 4294967296.0 } },
    { "literals", "[true,false]", { true, false } },
    { "escapes", [=[["\"\\\/\b\f\n\r\t"]]=], { "\"\\/\b\f\n\r\t" } },
    { "two-byte escape", '["\\u00e9"]', { "\195\169" } },
    { "three-byte escape", '["\\u20AC"]', { "\226\130\172" } },
    { "surrogate pair", '["\\ud83d\\ude00"]', { "\240\159\152\128" } },
    { "escaped zero byte", '["a\\u0000b"]', { "a\0b" } },
    { "lone high surrogate kept as its own code", '["\\ud83dx"]', { "\237\160\189x" } },
    { "high surrogate before a non-surrogate", '["\\ud83d\\u0041"]', { "\237\160\189A" } },
    { "lone low surrogate", '["\\ude00"]', { "\237\184\128" } },
    { "invalid UTF-8 passes unchanged", '["\255\254\192\128"]', { "\255\254\192\128" } },
    { "DEL and high bytes pass", '{"\127\200":"\240"}', { ["\127\200"] = "\240" } },
    { "nested", '{"a":{"b":[{"c":[]}]}}', { a = { b = { { c = {} } } } } },
}
for _, case in ipairs(values) do
    local label, text, expected = case[1], case[2], case[3]
    local ok, got = pcall(JSON.raw_decode, text)
    assert(ok, label .. ": " .. tostring(got))
    if not same(got, expected) then error(label .. ": decoded to " .. INSPECT.inspect(got)) end
end

-- Top-level scalars through raw_decode.
assert(JSON.raw_decode(" 42 ") == 42)
assert(JSON.raw_decode('"x"') == "x")
assert(JSON.raw_decode("null") == nil)
assert(JSON.raw_decode("false") == false)

-- Errors: message, line and column of the offending place.
local errors = {
    { "{\"a\":1} x", "trailing garbage at line 1 col 9" },
    { "", "unexpected character '' at line 1 col 1" },
    { "[1,,2]", "unexpected character ',' at line 1 col 4" },
    { "[+1]", "unexpected character '+' at line 1 col 2" },
    { "[1 2]", "expected ']' or ',' at line 1 col 5" },
    { "[1", "expected ']' or ',' at line 1 col 4" },
    { '{"a":1 "b":2}', "expected '}' or ',' at line 1 col 9" },
    { "{a:1}", "expected string for key at line 1 col 2" },
    { '{"a" 1}', "expected ':' after key at line 1 col 6" },
    { '["abc', "expected closing quote for string at line 1 col 2" },
    { '["a\tb"]', "control character in string at line 1 col 4" },
    { '["\\x"]', "invalid escape char 'x' in string at line 1 col 3" },
    { '["\\u12"]', "invalid unicode escape in string at line 1 col 3" },
    { "[1.2.3]", "invalid number at line 1 col 2" },
    { "[-]", "invalid number at line 1 col 2" },
    { "[0x]", "invalid number at line 1 col 2" },
    { "[truth]", "invalid literal at line 1 col 2" },
    { "[nul]", "invalid literal at line 1 col 2" },
    { '{\n  "a": [1,\n    2 3]\n}', "expected ']' or ',' at line 3 col 8" },
    { '{\n"a":\n  "b\n"}', "control character in string at line 3 col 5" },
    { "\n\n   @", "unexpected character '@' at line 3 col 4" },
    -- A key appears once: readers that keep the first or the last disagree.
    { '{"a":1,"a":2}', "duplicate key 'a' at line 1 col 8" },
    { '{"a":1,"a":null}', "duplicate key 'a' at line 1 col 8" },
    { '{"a":null,"a":1}', "duplicate key 'a' at line 1 col 11" },
    { '{"a":1,"b":{"a":2,"a":3}}', "duplicate key 'a' at line 1 col 19" },
}
for _, case in ipairs(errors) do
    local text, expected = case[1], case[2]
    local ok, err = pcall(JSON.raw_decode, text)
    assert(not ok, "accepted: " .. text)
    assert(err == expected, "document " .. text .. ": got '" .. tostring(err) .. "'")
end

-- The offending word of an invalid number or literal may be a secret written without its
-- quotes: it is shown at the highest verbosity only.
local verbosity = DEBUG
DEBUG = 3
local shown = {
    { '{"k":7HPg+v34=}', "invalid number '7HPg+v34=' at line 1 col 6" },
    { "[nul]", "invalid literal 'nul' at line 1 col 2" },
}
for _, case in ipairs(shown) do
    local ok, err = pcall(JSON.raw_decode, case[1])
    assert(not ok and err == case[2], "at verbosity 3: " .. tostring(err))
end
DEBUG = verbosity

local ok, err = pcall(JSON.raw_decode, 12)
assert(not ok and ends_with(err, "expected argument of type string, got number"), tostring(err))

-- Nesting: deep documents up to the limit decode, deeper ones fail cleanly.
local limit = 1000
local deep = JSON.raw_decode(string.rep("[", limit) .. string.rep("]", limit))
local depth = 0
while luatype(deep) == "table" do
    depth = depth + 1
    deep = deep[1]
end
assert(depth == limit, "depth " .. depth)
ok, err = pcall(JSON.raw_decode, string.rep('{"a":', limit + 1))
assert(not ok and err == "nesting deeper than 1000 levels at line 1 col 5001", tostring(err))
ok, err = pcall(JSON.raw_decode, string.rep("[", 200000))
assert(not ok and err == "nesting deeper than 1000 levels at line 1 col 1001", tostring(err))

-- Exact numbers: with the option, a number that the 32-bit number model would
-- change is refused; one that prints back as the number written is kept.
local EXACT = { exact_numbers = true }
local kept = {
    { "[2147483647, -2147483648]", { math.maxinteger, math.mininteger } },
    { "[0.1, 2.50, 1.5e3, 1E22]", { 0.1, 2.5, 1500.0, 1e22 } },
    { "[-0, 0e999, 007, 0x10, 0x7fffffff]", { 0, 0.0, 7, 16, 2147483647 } },
}
for _, case in ipairs(kept) do
    local ok, got = pcall(JSON.raw_decode, case[1], EXACT)
    assert(ok and same(got, case[2]), case[1] .. ": " .. tostring(got))
end
local changed = {
    { "[3000000100]", "3000000100", "3e+09" },
    { "[1e39]", "1e39", "inf" },
    { "[-1e39]", "-1e39", "-inf" },
    { "[2147483648]", "2147483648", "2.147484e+09" },
    { "[123.456789]", "123.456789", "123.4568" },
    { "[1e-50]", "1e-50", "0.0" },
    { "[0xffffffff]", "0xffffffff", "-1" },
}
-- The number and what it would become are shown at the highest verbosity only.
for _, case in ipairs(changed) do
    local ok, err = pcall(JSON.raw_decode, case[1], EXACT)
    local expected = "number does not fit the 32-bit number model at line 1 col 2"
    assert(not ok and err == expected, case[1] .. ": " .. tostring(err))
    DEBUG = 3
    ok, err = pcall(JSON.raw_decode, case[1], EXACT)
    DEBUG = verbosity
    expected = "number '" .. case[2] .. "' does not fit the 32-bit number model (it would become "
        .. case[3] .. ") at line 1 col 2"
    assert(not ok and err == expected, case[1] .. ": " .. tostring(err))
    assert(pcall(JSON.raw_decode, case[1]), case[1] .. " without the option")
end
ok, err = pcall(JSON.decode, '{"n":3000000100}', EXACT)
assert(not ok and ends_with(err, "32-bit number model at line 1 col 6"), tostring(err))

-- decode: unwrapping and its checks.
local document = '{"a":[1,2],"b":"x"}'
local plain = JSON.decode(document)
assert(same(plain, { a = { 1, 2 }, b = "x" }))
assert(same(JSON.decode(O.from_string(document):base64()), plain), "base64-wrapped document")
assert(same(JSON.decode(O.from_string(document):url64()), plain), "url64-wrapped document")
assert(same(JSON.decode(O.from_string(document)), plain), "document given as a byte string")
-- Short documents that also read as base64 are taken as they stand.
assert(same(JSON.decode("[12]"), { 12 }))
assert(same(JSON.decode("{}  "), {}))

local decode_failures = {
    { nil, "JSON.decode error decoding nil string" },
    { false, "JSON.decode error decoding nil string" },
    { " null", "JSON.decode error decoding type: string" },
    { " false", "JSON.decode error decoding type: string" },
}
for _, case in ipairs(decode_failures) do
    ok, err = pcall(JSON.decode, case[1])
    assert(not ok and ends_with(err, case[2]), tostring(case[1]) .. ": " .. tostring(err))
end
-- The bare word null reads as url64 and is unwrapped first, so it fails to parse.
ok, err = pcall(JSON.decode, "null")
assert(not ok and err:find(" at line 1 col ", 1, true), tostring(err))

-- A control character, a quote or an escape at any position of a run of sixteen or eight
-- bytes.
for at = 0, 40 do
    local head, tail = string.rep('x', at), string.rep('y', 40 - at)
    assert(JSON.raw_decode('["' .. head .. '\\t' .. tail .. '"]')[1] == head .. '\t' .. tail)
    assert(JSON.raw_decode('["' .. head .. '\\"' .. tail .. '"]')[1] == head .. '"' .. tail)
    assert(JSON.raw_decode('["' .. head .. '"]')[1] == head, 'closing quote at ' .. at)
    local ok = pcall(JSON.raw_decode, '["' .. head .. '\n' .. tail .. '"]')
    assert(not ok, 'a raw line feed at ' .. at .. ' is refused')
end

-- A decoded object is laid out as assigning its keys in the document's order lays it out:
-- next visits them in the same order, also after more keys are assigned. Objects around
-- every doubling, with long keys, null values and more keys than the decoder gathers at once;
-- a key met twice is refused wherever it comes.
local function order(t)
    local keys = {}
    for k, v in next, t do
        assert(rawget(t, k) == v, 'key ' .. tostring(k) .. ' is not found again')
        keys[#keys + 1] = tostring(k)
    end
    return table.concat(keys, ',')
end
for _, n in ipairs({ 1, 2, 3, 5, 8, 9, 17, 64, 65, 300, 70000 }) do
    local parts, assigned = {}, {}
    for i = 1, n do
        local key = 'k' .. (i * 7919 % 100003) .. string.rep('x', i % 50)
        local null = i % 7 == 0
        parts[#parts + 1] = '"' .. key .. '":' .. (null and 'null' or tostring(i))
        if not null then assigned[key] = i end
    end
    local decoded = JSON.raw_decode('{' .. table.concat(parts, ',') .. '}')
    assert(order(decoded) == order(assigned), n .. ' keys')
    for k = 1, 20 do decoded['later' .. k], assigned['later' .. k] = k, k end
    assert(order(decoded) == order(assigned), n .. ' keys, then more')
    parts[#parts + 1] = parts[n]
    ok, err = pcall(JSON.raw_decode, '{' .. table.concat(parts, ',') .. '}')
    assert(not ok and err:find("duplicate key '", 1, true), n .. ' keys: ' .. tostring(err))
end

-- Objects of the same keys one after another, in the same order and in others: each is laid
-- out as assigning its own keys in its own order lays it out.
local keys_of = { 'city', 'last', 'mail', 'name', 'tel', 'zip', 'id', 'age', 'note' }
local texts, expected = {}, {}
for r = 1, 60 do
    local parts, assigned, count = {}, {}, 3 + r % 7
    for f = 1, count do
        local key = keys_of[(f * (r % 3 + 1)) % count + 1]
        if assigned[key] == nil then
            parts[#parts + 1] = '"' .. key .. '":' .. r
            assigned[key] = r
        end
    end
    texts[r] = '{' .. table.concat(parts, ',') .. '}'
    expected[r] = assigned
end
local list = JSON.raw_decode('[' .. table.concat(texts, ',') .. ']')
for r = 1, 60 do assert(order(list[r]) == order(expected[r]), 'object ' .. r) end
