--! conf: debug=1
-- The inspection printer: rendering of every kind of value, options,
-- processing into encoded texts, and the printing entry points.

local hex = OCTET.from_hex
local as_hex = {exporter = function(bytes) return bytes:hex() end}

local function show(v, options) return INSPECT.inspect(v, options or as_hex) end

local function check(cases)
    for i, c in ipairs(cases) do
        local got = show(c[1], c[3])
        assert(got == c[2], 'case ' .. i .. ': got ' .. got)
    end
end

-- Texts: escaping and quoting.
check({
    {'plain', '"plain"'},
    {'back\\slash', '"back\\\\slash"'},
    {'\a\b\f\n\r\t\v', '"\\a\\b\\f\\n\\r\\t\\v"'},
    {'\0', '"\\0"'},
    {'\0' .. '1', '"\\0001"', nil},
    {'\1x\31', '"\\1x\\31"'},
    {'\27' .. '9', '"\\0279"'},
    {'\n1', '"\\n1"'},
    {'say "hi"', '\'say "hi"\''},
    {'it\'s "x"', '"it\'s \\"x\\""'},
    {'it\'s', '"it\'s"'},
    {'\127\200', '"\127\200"'},
})

-- Numbers, booleans, nil and foreign values.
local f, g = print, function() end
check({
    {1, '1'}, {-2.5, '-2.5'}, {3.0, '3.0'}, {true, 'true'}, {nil, 'nil'},
    {f, '<function 1>'},
    {{f, f, g}, '[3] { <function 1>, <function 1>, <function 2> }'},
    {{coroutine.create(g), f}, '[2] { <thread 1>, <function 1> }'},
})

-- Tables: sequences, keys, nesting, sharing, metatables.
local shared = {}
local cycle = {}
cycle.self = cycle
check({
    {{}, '{}'},
    {{1, 2, 3}, '[3] { 1, 2, 3 }'},
    {{b = 1, a = 2}, '{\n    a = 2,\n    b = 1\n}'},
    {{1, x = 2}, '[1] { 1,\n    x = 2\n}'},
    {{a = {b = {c = 1}}}, '{\n    a = {\n        b = {\n            c = 1\n        }\n    }\n}'},
    {{[10] = 2, ['a b'] = 1, _ok9 = 3, ['9x'] = 4},
     '{\n    [10] = 2,\n    ["9x"] = 4,\n    _ok9 = 3,\n    ["a b"] = 1\n}'},
    {{[true] = 1, [1.5] = 2, x = 3, [shared] = 4, [f] = 5},
     '{\n    [1.5] = 2,\n    [true] = 1,\n    x = 3,\n    [{}] = 4,\n    [<function 1>] = 5\n}'},
    {{1, nil, 3}, '[3] { 1,\n    [3] = 3\n}'},
    {{a = shared, b = shared}, '{\n    a = <1>{},\n    b = <table 1>\n}'},
    {{{1}, shared, shared}, '[3] { [1] { 1 }, <1>{}, <table 1> }'},
    {cycle, '<1>{\n    self = <table 1>\n}'},
    {setmetatable({}, {}), '{\n    <metatable> = {}\n}'},
    {setmetatable({1}, {__tostring = function() return 'hi' end}),
     '[1] { -- hi\n     1,\n    <metatable> = {\n        __tostring = <function 1>\n    }\n}'},
    {setmetatable({}, {__tostring = function() return 'a\nb' end}),
     '{ -- a\\nb\n    <metatable> = {\n        __tostring = <function 1>\n    }\n}'},
    {setmetatable({}, {__tostring = function() return '' end}),
     '{\n    <metatable> = {\n        __tostring = <function 1>\n    }\n}'},
    {INSPECT.KEY, 'inspect.KEY'},
    {{INSPECT.METATABLE}, '[1] { inspect.METATABLE }'},
})
local broken = show(setmetatable({}, {__tostring = function() error('nope', 0) end}))
assert(string.find(broken, '{ -- error: nope\n', 1, true), 'a failing __tostring is shown')

-- Options: depth, newline and indent.
check({
    {{a = {b = {}}}, '{\n    a = {...}\n}', {depth = 1}},
    {{1, {2}}, '[2] {...}', {depth = 0}},
    {{a = 1, b = {c = 2}}, '{ a = 1, b = { c = 2 } }', {newline = ' ', indent = ''}},
    {{a = 1}, '{\n\t\ta = 1\n}', {indent = '\t\t'}},
})

-- Our objects: a label with the size, then the bytes in the exporter's encoding.
check({
    {hex('abcdef'), 'octet[3] abcdef'},
    {{k = hex('01')}, '{\n    k = octet[1] 01\n}'},
    {hex('abcdef'), 'octet[3] ', {schema = true}},
    {{hex('01'), hex('0203')}, '[2] { octet[1] , octet[2]  }', {schema = true}},
})
if BIG then
    local one = BIG.new(1)
    check({{one, 'int[' .. #one:octet() .. '] ' .. one:octet():hex()}})
end
if ECP then
    local g1 = ECP.generator()
    check({{g1, 'ecp[49] ' .. g1:octet():hex()}, {ECP.infinity(), 'ecp[...] (Infinity)'}})
end
if ECP2 then
    local g2 = ECP2.generator()
    check({{g2, 'ecp2[192] ' .. g2:octet():hex()}, {ECP2.infinity(), 'ecp[...] (Infinity)'}})
end
if HASH then check({{HASH.new(), '<korrin.hash 1>'}}) end

-- With the configured export, the output encoding decides the text.
if export_obj and CONF then
    local saved = CONF.output.encoding
    CONF.output.encoding = output_encoding('hex')
    assert(INSPECT.inspect(hex('abcdef')) == 'octet[3] abcdef')
    local source = {k = hex('abcdef'), list = {hex('01')}, n = 5, [hex('02')] = 'by key'}
    source.again = source.list
    local processed = INSPECT.process(source)
    assert(processed ~= source and processed.k == 'abcdef' and processed.n == 5)
    assert(processed.list[1] == '01' and processed['02'] == 'by key', 'keys are encoded too')
    assert(processed.again == processed.list, 'shared tables stay shared')
    assert(type(source.k) == 'korrin.octet' and type(source.list[1]) == 'korrin.octet',
           'the given table is unchanged')
    CONF.output.encoding = output_encoding('base64')
    assert(INSPECT.encode(hex('abcdef')) == 'q83v')
    CONF.output.encoding = saved
end
assert(INSPECT.encode('text') == 'text' and INSPECT.encode(3) == 3)

-- Processing: every key, value and metatable passes, with its path.
local paths = {}
local meta = {tag = 'm'}
local out = INSPECT.inspect(setmetatable({a = 1, drop = 2}, meta), {
    exporter = as_hex.exporter,
    process = function(item, path)
        if item == 'drop' then return nil end
        if item == 1 then return 10 end
        if item == 'm' then paths[#paths + 1] = path end
        return item
    end,
})
assert(out == '{\n    a = 10,\n    <metatable> = {\n        tag = "m"\n    }\n}', out)
assert(#paths == 1 and paths[1][1] == INSPECT.METATABLE and paths[1][2] == 'tag')
local looped = {}
looped.me = looped
local copy = INSPECT.process(looped)
assert(copy ~= looped and copy.me == copy, 'cycles are kept')
assert(INSPECT.process(nil) == nil and INSPECT.process(7) == 7)

-- Entry points: where each one writes, and what it returns.
local function captured(name, f, ...)
    local saved = _G[name]
    local texts = {}
    _G[name] = function(text) texts[#texts + 1] = text end
    local result = f(...)
    _G[name] = saved
    return table.concat(texts, '\n'), result
end
local value = {1, 2, 3}
local printed, returned = captured('print', INSPECT.print, value)
assert(printed == '[3] { 1, 2, 3 }' and returned == value)
printed, returned = captured('print', INSPECT, value)
assert(printed == '[3] { 1, 2, 3 }' and returned == value, 'calling the module prints')
local warned
warned, returned = captured('warn', INSPECT.warn, value, {depth = 0})
assert(warned == '[3] {...}' and returned == value)
assert(INSPECT.spy == INSPECT.warn and I == INSPECT)
warned, returned = captured('warn', INSPECT.schema, {k = hex('0102')})
assert(warned == '{\n    k = octet[2] \n}' and returned.k == hex('0102'))
assert(tostring(INSPECT.KEY) == 'inspect.KEY')
assert(tostring(INSPECT.METATABLE) == 'inspect.METATABLE')
