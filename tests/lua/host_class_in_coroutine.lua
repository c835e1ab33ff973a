--! conf: debug=0
-- A class opened for the first time from inside a coroutine lands on that
-- coroutine's stack, under the spelling the script used, and leaves the stack
-- of the thread that resumed it as it was.

local function resume_require(name, a, b, c)
    local co = coroutine.create(function() return require(name), 'after' end)
    local ok, module, after = coroutine.resume(co)
    assert(ok, module)
    return module, after, a, b, c
end

local cases = {
    { spelling = 'Big', global = function() return BIG end },
    { spelling = 'ecp2', global = function() return ECP2 end },
    { spelling = 'Hash', global = function() return HASH end },
    { spelling = 'OCTET', global = function() return OCTET end },
}
for _, case in ipairs(cases) do
    local module, after, a, b, c = resume_require(case.spelling, 'one', 'two', 'three')
    assert(type(module) == 'table', case.spelling .. ': a module table')
    assert(module == case.global(), case.spelling .. ': the class module')
    assert(after == 'after', case.spelling .. ': the coroutine keeps its own results')
    assert(a == 'one' and b == 'two' and c == 'three',
           case.spelling .. ': the resuming stack is intact')
end

-- Wrapped and nested: the inner coroutine opens the class, the outer ones carry on.
local outer = coroutine.wrap(function(x)
    local inner = coroutine.wrap(function() return require('bIg'), 7 end)
    local m, seven = inner()
    return m, seven, x
end)
local m, seven, x = outer('kept')
assert(m == BIG and seven == 7 and x == 'kept', 'nested coroutines see their own values')
assert(BIG.new(5):int() == 5, 'the class opened from a coroutine works')
