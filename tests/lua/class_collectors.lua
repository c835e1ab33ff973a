--! conf: debug=0,memwipe=1
-- Only the collector destroys a native object. A script that calls a class's collector function
-- (through the method table, the metatable, or from inside a finaliser of its own, while the
-- collector runs) is refused and the object stays whole; an object the collector did destroy is
-- refused by every method.
local O = require'octet'
local B = require'big'
local H = require'hash'

local e = ECP2.miller(ECP2.generator(), ECP.generator())
local cases = {
    {'korrin.octet', function() return O.from_string('secret bytes') end,
     function(v) return v:str() end},
    {'korrin.big', function() return B.new(O.from_hex('0102030405')) end,
     function(v) return v:hex() end},
    {'korrin.ecp', function() return ECP.generator() * B.new(5) end,
     function(v) return v:octet():hex() end},
    {'korrin.ecp2', function() return ECP2.generator() * B.new(5) end,
     function(v) return v:octet():hex() end},
    {'korrin.fp12', function() return e * e end, function(v) return v:octet():hex() end},
    {'korrin.hash', function() return H.new('sha256') end,
     function(v) return v:process('abc'):hex() end},
}

for _, case in ipairs(cases) do
    local name, make, read = case[1], case[2], case[3]
    local refusal = '__gc of ' .. name .. " is the collector's alone"
    local value = make()
    local before = read(make())
    assert(type(value) == name, name)
    fails(refusal, value.__gc, value)
    fails(refusal, getmetatable(value).__gc, value)
    -- From inside a finaliser, as the collector runs: the collector is busy, but not with value.
    local refused
    setmetatable({}, {__gc = function() refused = not pcall(value.__gc, value) end})
    collectgarbage('collect')
    assert(refused, name .. ': refused inside a finaliser')
    -- As the body of a coroutine, where the call has no calling frame.
    fails(refusal, coroutine.wrap(value.__gc), value)
    fails(refusal, coroutine.wrap(getmetatable(value).__gc), value)
    assert(read(value) == before, name .. ': left whole')
end

-- A finaliser that runs while a native function works on an object cannot destroy the object
-- under it, even through a coroutine: chopping keeps reading the bytes it was given.
local collect = getmetatable(O.from_string('x')).__gc
local target, armed = nil, true
local function inside_chop()
    for level = 2, 4 do
        local info = debug.getinfo(level, 'f')
        if info and info.func == O.chop then return true end
    end
    return false
end
local function arm()
    setmetatable({}, {__gc = function()
        if target and inside_chop() then pcall(coroutine.wrap(collect), target) end
        if armed then arm() end
    end})
end
collectgarbage('setpause', 10)
collectgarbage('setstepmul', 1000)
arm()
for i = 1, 5000 do
    target = O.from_string(string.rep('a', 100))
    local head = O.chop(target, 50)
    assert(head:str() == string.rep('a', 50), 'chopped whole')
end
target, armed = nil, false
collectgarbage('setpause', 200)
collectgarbage('setstepmul', 200)

-- An object the collector has destroyed is refused by every method, even when a finaliser that
-- ran first brought it back (a table marked for finalisation after the object is finalised
-- before it, and the object's own finaliser still runs in the same cycle).
for _, case in ipairs(cases) do
    local name, make, read = case[1], case[2], case[3]
    local back = {}
    local holder = {value = make()}
    setmetatable(holder, {__gc = function(self) back.value = self.value end})
    holder = nil
    collectgarbage('collect')
    assert(type(back.value) == name, name .. ': brought back')
    fails('destroyed ' .. name, read, back.value)
end

-- Garbage of every class is finalised and released by the collector itself.
for i = 1, 200 do
    for _, case in ipairs(cases) do case[2]() end
end
collectgarbage('collect')
collectgarbage('collect')
