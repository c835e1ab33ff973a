--! conf: debug=1
-- Shared helpers: type, codec registry, iterators, tree walkers, predicates,
-- tokeniser, debug printers and the heap guard.

-- Runs f with print, warn and printerr captured; returns the texts of each.
local function captured(f, ...)
    local saved = {print = print, warn = warn, printerr = printerr}
    local texts = {print = {}, warn = {}, printerr = {}}
    for name in pairs(saved) do
        _G[name] = function(...)
            local parts = {}
            for i = 1, select('#', ...) do parts[i] = tostring(select(i, ...)) end
            table.insert(texts[name], table.concat(parts, '\t'))
        end
    end
    local results = table.pack(pcall(f, ...))
    for name, fn in pairs(saved) do _G[name] = fn end
    for name, list in pairs(texts) do texts[name] = table.concat(list, '\n') end
    return texts, table.unpack(results, 1, results.n)
end

local function with_debug(level, f, ...)
    local saved = DEBUG
    DEBUG = level
    local texts, ok, err = captured(f, ...)
    DEBUG = saved
    return texts, ok, err
end

local hex = OCTET.from_hex

-- The type function knows our classes; the saved originals stay reachable.
assert(type(nil) == 'nil' and type('') == 'string' and type({}) == 'table')
assert(type(hex('00')) == 'korrin.octet' and luatype(hex('00')) == 'userdata')
assert(_Z == nil, 'no host pointer among the globals')
assert(iskor('korrin.octet') and iskor('xkorrinx') and not iskor('string') and not iskor(nil))
assert(lua_pairs == pairs and lua_ipairs == ipairs and sort_ipairs == sort_pairs)
assert(fif(1, 'a', 'b') == 'a' and fif(false, 'a', 'b') == 'b' and fif(nil, 'a', 'b') == 'b')

-- Input encodings: {accepted name, canonical name, a valid text, its bytes in hex,
-- an invalid text}.
local inputs = {
    {'u64', 'url64', 'QUJD', '414243', 'ab+c'}, {'url64', 'url64', 'QUJD', '414243', 'ab=c'},
    {'b64', 'base64', 'QUJD', '414243', 'QUJ'}, {'base64', 'base64', 'QUJD', '414243', '!'},
    {'b58', 'base58', '1112', '00000001', '0OIl'}, {'base58', 'base58', '1112', '00000001', '0'},
    {'hex', 'hex', 'ABcd', 'abcd', 'xyz'},
    {'bin', 'binary', '01000001', '41', '012'}, {'binary', 'binary', '01000001', '41', 'a'},
    {'str', 'string', 'AB', '4142', nil}, {'string', 'string', 'AB', '4142', nil},
}
for _, c in ipairs(inputs) do
    local record = input_encoding(c[1])
    assert(record.encoding == c[2] and record.name == nil, c[1])
    assert(record.fun(c[3]) == hex(c[4]), c[1] .. ' decodes')
    assert(record.fun(42) == 42 and record.fun(1.5) == 1.5, c[1] .. ' keeps numbers')
    assert(record.check(c[3]) == true, c[1] .. ' accepts')
    if c[5] then assert(record.check(c[5]) == false, c[1] .. ' refuses') end
    assert(input_encoding(c[1]) ~= record, 'a new record on every call')
end
assert(input_encoding('str').check({}) == true, 'strings accept everything')
local number = input_encoding('num')
assert(number.encoding == 'number' and input_encoding('number').encoding == 'number')
assert(number.fun('12') == 12 and number.fun(7) == 7 and number.fun('x12') == nil)
assert(number.check('12') and number.check(3))
fails('Invalid encoding, not a number: string', number.check, 'abc')
fails('Invalid encoding, not a number: table', number.check, {})

-- Output encodings: {accepted name, canonical name, encoding of the bytes 41 42 43}.
local outputs = {
    {'u64', 'url64', 'QUJD'}, {'url64', 'url64', 'QUJD'}, {'b64', 'base64', 'QUJD'},
    {'base64', 'base64', 'QUJD'}, {'b58', 'base58', 'NvLz'}, {'base58', 'base58', 'NvLz'},
    {'hex', 'hex', '414243'}, {'bin', 'binary', '010000010100001001000011'},
    {'binary', 'binary', '010000010100001001000011'}, {'str', 'string', 'ABC'},
    {'string', 'string', 'ABC'},
}
for _, c in ipairs(outputs) do
    local record = output_encoding(c[1])
    assert(record.name == c[2] and record.encoding == nil, c[1])
    assert(record.fun(hex('414243')) == c[3], c[1] .. ' encodes')
    assert(record.fun(42) == 42, c[1] .. ' keeps numbers')
end

-- Registry refusals, matched exactly and blamed on the caller.
local refusals = {
    {input_encoding, 5, 'Call to input_encoding argument is not a string: number'},
    {input_encoding, 'HEX', 'Input encoding not found: HEX'},
    {input_encoding, 'base_64', 'Input encoding not found: base_64'},
    {output_encoding, 'number', 'Output encoding not found: number'},
    {output_encoding, 'num', 'Output encoding not found: num'},
    {output_encoding, 'Hex', 'Output encoding not found: Hex'},
    {get_format, 'Json', 'Conversion format not supported: Json'},
    {get_format, 'yaml', 'Conversion format not supported: yaml'},
}
for _, c in ipairs(refusals) do
    local err = fails(c[3], function() c[1](c[2]) end)
    assert(not string.find(err, 'korrin_common', 1, true), 'blamed on the caller: ' .. err)
end
for name, canonical in pairs({json = 'json', JSON = 'json', cbor = 'cbor', CBOR = 'cbor'}) do
    local record = get_format(name)
    assert(record.name == canonical and luatype(record.fun) == 'function', name)
end
if JSON then
    local decoded = get_format('json').fun('{"a":[1,2]}')
    assert(decoded.a[1] == 1 and decoded.a[2] == 2, 'the json record decodes with JSON.auto')
end

-- Sorted iteration.
local function walk(t)
    local seen = {}
    for k, v in sort_pairs(t) do seen[#seen + 1] = tostring(k) .. '=' .. tostring(v) end
    return table.concat(seen, ' ')
end
assert(walk({b = 2, a = 1, c = 3}) == 'a=1 b=2 c=3')
assert(walk({[10] = 'x', [2] = 'y', [1.5] = 'z'}) == '1.5=z 2=y 10=x')
assert(walk({B = 1, a = 2, ['1'] = 3}) == '1=3 B=1 a=2', 'texts in byte order')
assert(walk({}) == '')
fails('attempt to compare', function() walk({1, a = 2}) end)

-- deepmap: leaves get (value, key, extra...), keys stay, metatables follow.
local meta, inner_meta = {}, {}
local tree = setmetatable({a = 1, b = setmetatable({c = 2, drop = 0}, inner_meta), 5}, meta)
local mapped = deepmap(function(v, k, add)
    if k == 'drop' then return nil end
    return v + add
end, tree, 10)
assert(mapped ~= tree and mapped.a == 11 and mapped[1] == 15 and mapped.b.c == 12)
assert(mapped.b.drop == nil and tree.b.drop == 0, 'a nil result leaves the key out')
assert(getmetatable(mapped) == meta and getmetatable(mapped.b) == inner_meta)
local decoded = deepmap(input_encoding('hex').fun, {1, '4142', {2.5, 'ff'}})
assert(decoded[1] == 1 and decoded[2] == hex('4142') and decoded[3][1] == 2.5)
assert(decoded[3][2] == hex('ff'), 'numbers survive a decoding deepmap')
local walker_refusals = {
    {deepmap, 'Internal error: deepmap 1st argument is not a function'},
    {sort_apply, 'Internal error: apply 1st argument is not a function'},
}
for _, c in ipairs(walker_refusals) do
    fails(c[2], c[1], 'not a function', {})
    local second = string.gsub(c[2], '1st argument is not a function',
                               '2nd argument is not a table')
    fails(second, c[1], print, 'not a table')
end

-- deepcopy: tables and metatables are new, our objects are shared.
local bytes = hex('0102')
local source = setmetatable({x = {y = bytes}, n = 3}, {tag = {1}})
local copy = deepcopy(source)
assert(copy ~= source and copy.x ~= source.x and copy.n == 3)
assert(rawequal(copy.x.y, bytes), 'byte strings are shared')
assert(getmetatable(copy) ~= getmetatable(source) and getmetatable(copy).tag[1] == 1)
assert(deepcopy(bytes) == bytes and deepcopy('s') == 's' and deepcopy(nil) == nil)

-- sort_apply: sorted keys, depth first, table keys unseen.
local visits = {}
sort_apply(function(v, k, sep) visits[#visits + 1] = k .. sep .. v end,
           {e = 5, b = 2, a = {d = 4, c = 3}}, ':')
assert(table.concat(visits, ' ') == 'c:3 d:4 b:2 e:5')

-- Predicates: {function, argument, count, warning}.
local predicates = {
    {isarray, {}, 0}, {isarray, {a = 1}, 0}, {isarray, {1, 2, 3}, 3}, {isarray, {1, a = 2}, 0},
    {isarray, 'abc', 0}, {isarray, nil, 0, 'Argument of isarray() is nil'},
    {isarray, false, 0, 'Argument of isarray() is nil'}, {isarray, {[1] = 1, [5] = 5}, 2},
    {isdictionary, {a = 1, b = 2}, 2}, {isdictionary, {1}, 0}, {isdictionary, {}, 0},
    {isdictionary, {a = 1, [2] = 2}, 0}, {isdictionary, 7, 0},
    {isdictionary, nil, 0, 'Argument of isdictionary() is nil'},
}
for i, c in ipairs(predicates) do
    local texts, ok, count = captured(c[1], c[2])
    assert(ok and count == c[3], 'predicate case ' .. i)
    assert(texts.warn == (c[4] or ''), 'predicate warning ' .. i)
    assert(texts.print == '', 'predicates print nothing on the output stream')
end

-- array_contains compares with the classes' own equality, up to the first hole.
local list = {hex('01'), 'x', 3, nil, 'after'}
assert(array_contains(list, hex('01')) and array_contains(list, 'x') and array_contains(list, 3))
assert(not array_contains(list, hex('02')) and not array_contains(list, 'after'))
assert(not array_contains({}, 1))
fails('Internal error: array_contains argument is not a table', array_contains, 'x', 'x')

-- help.
local usage = captured(help)
assert(usage.print == 'usage: help(module)\nexample > help(octet)\n' ..
       'example > help(ecdh)\nexample > help(ecp)')
local listed = captured(help, {alpha = print, _hidden = print, sub = {}, beta = 1})
local lines = {}
for line in string.gmatch(listed.print, '[^\n]+') do lines[line] = true end
assert(lines['class method: alpha'] and lines['class method: beta'])
assert(not string.find(listed.print, 'hidden') and not string.find(listed.print, 'sub'))

-- strtok.
local function joined(t) return table.concat(t, '|') end
assert(joined(strtok('a  b\tc')) == 'a|b|c')
assert(joined(strtok('  public_key_x ', '[^_ ]+')) == 'public|key|x')
assert(#strtok(nil) == 0 and #strtok(false) == 0 and #strtok('   ') == 0)
fails('strtok error: argument is not a string', strtok, 5)

-- xxx: debug traces at the given level, on the error stream only.
local traces = {
    {3, {'hello'}, 'LUA hello'}, {2, {'hello'}, ''}, {1, {'low', 1}, 'LUA low'},
    {0, {'low', 1}, ''}, {3, {'deep', 4}, ''},
}
for i, c in ipairs(traces) do
    local texts = with_debug(c[1], xxx, table.unpack(c[2]))
    assert(texts.printerr == c[3] and texts.print == '', 'xxx case ' .. i)
end

-- content prints the byte values of a byte string, or the value itself.
assert(captured(content, hex('ff01')).print == '[2] { -1, 1 }')
assert(captured(content, {a = 1}).print == '{\n    a = 1\n}')

-- korguard: our objects and numbers pass; anything else stops the run.
for _, good in ipairs({12, 1.5, '12', ' 0x10 ', hex('00')}) do korguard(good) end
local secret_text, secret_bytes = 'do-not-show-me', OCTET.from_string('hidden-key')
local saved_ack = ACK
ACK = {name = secret_text, key = secret_bytes, n = 7}
local invalid = {{'abc', 'string'}, {true, 'boolean'}, {print, 'function'}, {{}, 'table'}}
for _, c in ipairs(invalid) do
    local texts, ok, err = with_debug(1, korguard, c[1])
    assert(not ok and err == 'Korguard detected an invalid value in HEAP: type ' .. c[2],
           'guard message: ' .. tostring(err))
    assert(texts.print == '', 'the heap never goes to the output stream')
    assert(string.find(texts.warn, 'name = "string[14]"', 1, true), 'names and sizes shown')
    assert(string.find(texts.warn, 'key = "korrin.octet[10]"', 1, true))
    assert(not string.find(texts.warn, secret_text, 1, true), 'secret text hidden')
    assert(not string.find(texts.warn, secret_bytes:base64(), 1, true), 'secret bytes hidden')
end
if export_obj and CONF then
    local texts, ok = with_debug(3, korguard, 'abc')
    assert(not ok and texts.print == '')
    assert(string.find(texts.warn, secret_text, 1, true), 'values shown at the highest verbosity')
end
ACK = saved_ack
