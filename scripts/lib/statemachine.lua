-- A small finite-state machine: named events move it from one state to
-- another and call the callback of the state entered.
--
--   local m = MACHINE.create({
--       initial = "init",
--       events = {{name = "start", from = {"init", "idle"}, to = "busy"}, ...},
--       callbacks = {onbusy = function(machine, event, from, to, arg) ... end},
--   })
--   m:start(arg)   -- true and m.current == "busy", or false when not allowed

local machine = {}

local function check_event(event, index)
    if type(event) ~= "table" or type(event.name) ~= "string" or type(event.to) ~= "string" then
        error("statemachine: event " .. index .. " needs a name and a target state", 4)
    end
    local from = event.from
    if type(from) == "string" then return {from} end
    if type(from) ~= "table" then
        error("statemachine: event " .. event.name .. " needs the states it leaves from", 4)
    end
    return from
end

-- Event name -> (state left -> state entered); entries of one name add up.
local function transition_map(events)
    local map = {}
    for index, event in ipairs(events) do
        local targets = map[event.name] or {}
        for _, state in ipairs(check_event(event, index)) do targets[state] = event.to end
        map[event.name] = targets
    end
    return map
end

local function transition(name, targets, callbacks)
    return function(self, arg)
        local from = self.current
        local to = targets[from]
        if to == nil then return false end
        self.current = to
        local callback = callbacks["on" .. to]
        if callback then callback(self, name, from, to, arg) end
        return true
    end
end

function machine.create(options)
    if type(options) ~= "table" or type(options.initial) ~= "string" or
        type(options.events) ~= "table" then
        error("statemachine: create needs an initial state and a list of events", 2)
    end
    local callbacks = options.callbacks or {}
    local m = {current = options.initial}
    for name, targets in pairs(transition_map(options.events)) do
        m[name] = transition(name, targets, callbacks)
    end
    return m
end

return machine
