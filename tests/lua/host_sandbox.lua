--! conf: debug=0
-- The reduced environment every script starts in.

local absent = { 'dofile', 'loadfile', 'package', 'os', 'module' }
for _, name in ipairs(absent) do
    assert(_G[name] == nil, name .. ' must not exist')
end
for _, name in ipairs({ 'coroutine', 'table', 'io', 'string', 'math', 'utf8', 'debug', 'bit32' }) do
    assert(type(_G[name]) == 'table', name .. ' must be open')
end
assert(loadstring == load, 'loadstring is load')
assert(_VERSION == 'Lua 5.3')
assert(type(io.write) == 'function' and io.write == write, 'io.write is the host write')
assert(math.type(1) == 'integer' and math.maxinteger == 2147483647, '32-bit integers')
assert(tostring(1 / 3) == '0.3333333' and tostring(10 / 2) == '5.0', 'single-precision floats')

-- Text chunks load; compiled chunks are refused, by string and by reader function.
assert(load('return 1 + 1')() == 2)
local compiled = string.dump(function() return 42 end)
local fn, msg = load(compiled)
assert(fn == nil and msg:find('binary chunk'), 'a compiled chunk is refused')
local pieces = { compiled }
fn, msg = load(function() return table.remove(pieces, 1) end)
assert(fn == nil and msg:find('binary chunk'), 'a compiled chunk is refused through a reader')
fn = load('return x', 'chunk', 't', { x = 7 })
assert(fn() == 7, 'load takes an environment')
pieces = { 'return ', '5' }
assert(load(function() return table.remove(pieces, 1) end)() == 5, 'a reader of text pieces')

-- require: standard libraries by exact name, nothing from outside.
assert(require('string') == string and require('math') == math)
for _, name in ipairs({ 'io', 'os', 'bit32', '_G', 'no_such_module' }) do
    assert(require(name) == nil, name .. ' is not requirable')
end
assert(require(42) == nil)
assert(select('#', require({})) == 0, 'a table argument gives no result')

-- exitcode and kor_fatal are host functions.
assert(type(exitcode) == 'function' and type(kor_fatal) == 'function')
local ok, err = pcall(kor_fatal, 'first', 'last words')
assert(not ok and err == 'last words', 'kor_fatal raises its last argument unchanged')

-- The debug library reads but does not rewrite what native code relies on.
for _, name in ipairs({ 'getregistry', 'setlocal', 'setuservalue', 'sethook', 'upvalueid', 'debug' }) do
    assert(debug[name] == nil, 'debug.' .. name .. ' must not exist')
end
for _, name in ipairs({ 'traceback', 'getinfo', 'getlocal', 'getupvalue', 'getmetatable',
                        'upvaluejoin', 'setupvalue', 'setmetatable' }) do
    assert(type(debug[name]) == 'function', 'debug.' .. name .. ' must exist')
end
assert(require('debug') == debug, 'require gives the same reduced table')
assert(debug.traceback('here'):find('stack traceback', 1, true))
assert(debug.getinfo(1, 'S').what == 'main')

-- Native closures keep their upvalues; script functions may have theirs set.
local native_closures = {
    string.gmatch('a b', '%a'),
    coroutine.wrap(function() end),
}
for _, f in ipairs(native_closures) do
    fails('script function expected', debug.setupvalue, f, 1, {})
    f()
end
local captured = 1
local function read_captured() return captured end
assert(debug.setupvalue(read_captured, 1, 5) == 'captured' and read_captured() == 5)

-- Userdata keep their metatable; other values may take one.
local octet = OCTET.from_hex('00')
fails('userdata keep their metatable', debug.setmetatable, octet, getmetatable(octet))
fails('userdata keep their metatable', debug.setmetatable, octet, nil)
local t = {}
assert(debug.setmetatable(t, { __index = { x = 1 } }) == t and t.x == 1)
