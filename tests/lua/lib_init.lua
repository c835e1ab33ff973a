--! conf: debug=1
-- The environment built by the start-up script: globals, aliases, version,
-- configuration defaults, the loaders, fatal, the conversion functions and BENCH.

local function captured(name, f, ...)
    local saved = _G[name]
    local texts = {}
    _G[name] = function(...) texts[#texts + 1] = table.concat({...}, '\t') end
    local results = table.pack(pcall(f, ...))
    _G[name] = saved
    return table.concat(texts, '\n'), table.unpack(results, 1, results.n)
end

-- Sections of the language that only When keeps after start-up.
assert(Given == nil and Then == nil, 'Given and Then are gone')
if KOR then
    assert(luatype(When) == 'function', 'When stays for the scenarios')
    assert(luatype(KOR.assert) == 'function' and luatype(IN) == 'table' and luatype(ACK) == 'table')
end

-- Helpers and modules are in place.
local functions = {
    'fatal', 'require_once', 'luatype', 'type', 'iskor', 'fif', 'input_encoding',
    'output_encoding', 'get_format', 'xxx', 'content', 'lua_pairs', 'lua_ipairs', 'sort_pairs',
    'sort_ipairs', 'deepmap', 'deepcopy', 'sort_apply', 'isarray', 'isdictionary',
    'array_contains', 'help', 'strtok', 'korguard', 'hex', 'bin', 'base64', 'url64', 'base58',
    'str',
}
for _, name in ipairs(functions) do assert(luatype(_G[name]) == 'function', name) end
assert(luatype(REQUIRED) == 'table')
assert(luatype(MACHINE.create) == 'function' and luatype(DATE.parse) == 'function')
assert(luatype(INSPECT.inspect) == 'function' and luatype(BENCH.math) == 'function')
if JSON then assert(luatype(JSON.auto) == 'function') end
if CBOR then assert(luatype(CBOR.auto) == 'function') end

-- Aliases are the same tables.
assert(O == OCTET and OCTET == octet and OCTET == require('octet'))
assert(I == INSPECT and INT == BIG and H == HASH and PAIR == ECP2)
if ECP2 then assert(ECP2.ate == ECP2.miller and PAIR.ate == ECP2.miller) end

-- The version text became a version object.
assert(luatype(VERSION) == 'table' and luatype(VERSION.original) == 'string')
assert(VERSION == V(VERSION.original) and not (VERSION < V(VERSION.original)))

-- Configuration defaults: {path, value}.
local defaults = {
    {'verbosity', 1}, {'input.encoding.encoding', 'base64'}, {'input.format.name', 'json'},
    {'input.tagged', false}, {'output.encoding.name', 'base64'}, {'output.format.name', 'json'},
    {'output.versioning', false}, {'output.AST', nil}, {'parser.strict_match', true},
    {'hash', 'sha256'}, {'heapguard', true},
}
for _, c in ipairs(defaults) do
    local value = CONF
    for part in string.gmatch(c[1], '[^.]+') do value = value[part] end
    assert(value == c[2], 'CONF.' .. c[1])
end
assert(CONF.input.encoding.fun('QUJD') == O.from_string('ABC'))
assert(CONF.output.encoding.fun(O.from_string('ABC')) == 'QUJD')
assert(luatype(CONF.input.encoding.check) == 'function')
if JSON then assert(CONF.input.format.fun('{"a":1}').a == 1) end

-- require_once caches tables only; require runs the script again.
local once = require_once('semver')
assert(require_once('semver') == once and REQUIRED.semver == once and require('semver') ~= once)
assert(require_once('no_such_module') == nil and REQUIRED.no_such_module == nil)

-- fatal raises the statement unchanged; from verbosity 2 it warns with the
-- trimmed statement first, below it says nothing of its own.
if KOR then
    KOR:begin()
    local warned, ok, err = captured('warn', fatal, '  When I fail  ')
    assert(not ok and err == '  When I fail  ', 'fatal raises the statement')
    assert(warned == '', 'fatal warns nothing at verbosity 1: ' .. warned)
    DEBUG = 2
    warned = captured('warn', fatal, '  When I fail  ')
    DEBUG = 1
    assert(string.find(warned, 'When I fail', 1, true) == 1, 'the trimmed line is warned first')
    warned, ok, err = captured('warn', fatal, nil)
    assert(not ok and err == 'fatal error')
    local _, _, where = captured('warn', function() fatal('at caller') end)
    assert(string.find(where, ':%d+: at caller$') and not string.find(where, '"init"', 1, true),
           'blamed on the caller of fatal: ' .. where)
end

-- Conversion functions: {function, argument, expected}.
local ABC = O.from_string('ABC')
local conversions = {
    {hex, '414243', ABC}, {hex, 'xyz', '78797a'}, {hex, ABC, '414243'}, {hex, 5, 5},
    {bin, '01000001', O.from_hex('41')}, {bin, 'A', '01000001'}, {bin, 1, 1},
    {base64, 'QUJD', ABC}, {base64, 'a!', 'YSE='}, {base64, ABC, 'QUJD'}, {base64, 2, 2},
    {url64, 'QUJD', ABC}, {url64, '+/', 'Ky8'}, {url64, ABC, 'QUJD'},
    {base58, 'NvLz', ABC}, {base58, '0ab', O.from_string('0ab'):base58()}, {base58, ABC, 'NvLz'},
    {str, 'SGVsbG8=', 'Hello'}, {str, 'SGVsbG8', 'Hello'}, {str, '!!', '!!'}, {str, ABC, 'ABC'},
}
for i, c in ipairs(conversions) do
    local got = c[1](c[2])
    assert(got == c[3], 'conversion case ' .. i .. ': ' .. tostring(got))
end
assert(str('hellos') ~= 'hellos', 'texts of url64 letters are decoded first')
assert(str('hello') == 'hello' and url64('hello') == 'aGVsbG8', 'a text cut short is not url64')
-- A single digit passes the hex test but does not decode: the next encoding is tried.
assert(str('0') == '', 'a single digit reads as too few bits')
local t = {}
assert(hex(t) == t and bin(t) == t and base64(t) == t and url64(t) == t)
local nothing = {{hex, nil}, {hex, true}, {bin, print}, {base58, 5}, {base58, {}}, {base64, true}}
for i, c in ipairs(nothing) do assert(select('#', c[1](c[2])) == 0, 'nothing for case ' .. i) end
for _, f in ipairs({base64, url64}) do
    for _, v in ipairs({nil, false}) do
        local err = fails('Internal data conversion on nil', function() f(v) end)
        assert(not string.find(err, 'korrin_octet', 1, true), 'blamed on the caller')
    end
end
for kind, v in pairs({string = '', number = 5, table = {}, boolean = true}) do
    fails('automatic str() conversion failed for type: ' .. kind, str, v)
end
fails('automatic str() conversion failed for type: nil', str, nil)
if BIG then
    local one = BIG.new(1)
    assert(hex(one) == one:octet():hex() and str(BIG.new(O.from_string('ABC'))) == 'ABC')
end

-- BENCH: the happy primes (with 1, which counts as prime here).
local found = BENCH.math(1, 100)
assert(table.concat(found, ',') == '1,7,13,19,23,31,79,97', table.concat(found, ','))
assert(table.concat(BENCH.math(90, 100, 7), ',') == '97' and #BENCH.math(2, 6) == 0)
local mean = BENCH.random_hamming_freq(8, 20)
assert(mean >= 0 and mean <= 64)
assert(BENCH.bit32(12) == nil)
if HASH then BENCH.random_kdf() end
if BIG and ECP and ECP2 then
    local printed = captured('print', BENCH.entropy)
    local layout = '^SEED: \t [^\n]+\nPRNG: \t [^\n]+\nOCTET: \t [^\n]+\n' ..
                   'BIG:   \t [^\n]+\nECP:   \t [^\n]+\nECP2:  \t [^\n]+$'
    assert(string.find(printed, layout), printed)
end
