-- Globals that come into being when a script first reads them. The start-up
-- script declares groups of globals, each with the function that defines
-- them; reading any global of a group that is not loaded yet loads the group
-- first, so a script sees the same values as if every group had been loaded
-- at start-up. Iterating the globals loads every group.
--
-- What eager loading guaranteed is kept: a global that a script assigned
-- (or cleared) before its group was loaded keeps the script's value; while
-- a group loads, the globals of groups declared after it read as absent,
-- as they were when that group loaded at start-up.

local lazy = {}

-- The host's uncounted(f), which makes f a function whose work the run's
-- instruction bound does not count: what loads here, and the metamethods
-- that load it, are start-up's work, which the bound never counted.
local uncounted = ... or function(f) return f end

local globals = _G
local groups = {}
local pending = {} -- global name -> the group that defines it, not yet loaded
local claimed = {} -- names that a script assigned before their group loaded
local declared = {} -- every name of every group
local loading_rank = nil -- rank of the innermost group being loaded

function lazy.group(names, load, scratch)
    local group = { names = names, load = load, scratch = scratch or {}, rank = #groups + 1 }
    groups[#groups + 1] = group
    for _, name in ipairs(names) do
        pending[name] = group
        declared[name] = true
    end
    for _, name in ipairs(group.scratch) do declared[name] = true end
end

-- The values a script gave to globals that the group's loading overwrites.
local function script_values(group)
    local saved = {}
    for _, name in ipairs(group.names) do
        if claimed[name] then saved[name] = { rawget(globals, name) } end
    end
    for _, name in ipairs(group.scratch) do saved[name] = { rawget(globals, name) } end
    return saved
end

-- Runs load with the collector paused: loading makes objects that stay, so
-- collecting while it runs would walk them for nothing.
local function paused(load)
    local running = collectgarbage('isrunning')
    if running then collectgarbage('stop') end
    local ok, err = pcall(load)
    if running then collectgarbage('restart') end
    return ok, err
end

local function load_group(group)
    if group.loaded then return end
    group.loaded = true
    for _, name in ipairs(group.names) do
        if pending[name] == group then pending[name] = nil end
    end
    local saved = script_values(group)
    local outer = loading_rank
    loading_rank = group.rank
    local ok, err = paused(group.load)
    loading_rank = outer
    for name, value in next, saved do rawset(globals, name, value[1]) end
    if not ok then error(err, 0) end
end

local function load_all()
    for _, group in ipairs(groups) do
        if not group.loaded then load_group(group) end
    end
end

local metatable = {}

local function index(t, name)
    local group = pending[name]
    if not group then return nil end
    if loading_rank and group.rank > loading_rank then return nil end
    load_group(group)
    return rawget(t, name)
end

-- A group that defines a global it does not declare would hide it from a
-- script reading it before the group loads: that fails at once.
local function newindex(t, name, value)
    if loading_rank and value ~= nil and not declared[name] then
        error('start-up defines the global ' .. tostring(name) .. ' without declaring it', 2)
    end
    if pending[name] and not loading_rank then
        pending[name] = nil
        claimed[name] = true
    end
    rawset(t, name, value)
end

local function pairs_of(t)
    load_all()
    return next, t, nil
end

metatable.__index = uncounted(index)
metatable.__newindex = uncounted(newindex)
metatable.__pairs = uncounted(pairs_of)

-- Called by getmetatable and setmetatable on the globals table (the host's
-- versions, src/host/global_metatable.cpp): everything loads and the table
-- is left as eager loading left it, without a metatable.
metatable.__korrin_finish = uncounted(function()
    metatable.__korrin_finish = nil
    load_all()
    setmetatable(globals, nil)
end)

function lazy.start() setmetatable(globals, metatable) end

return lazy
