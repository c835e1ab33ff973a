--! conf: debug=0
-- The finite-state machine: transitions, refusals and callbacks.
local machine = require('statemachine')

-- The parser's machine: several entries of one event name add up.
local events = {
    {name = 'enter_rule', from = {'init', 'rule', 'scenario'}, to = 'rule'},
    {name = 'enter_scenario', from = {'init', 'rule', 'scenario'}, to = 'scenario'},
    {name = 'enter_given', from = {'init', 'rule', 'scenario', 'given'}, to = 'given'},
    {name = 'enter_when', from = {'given', 'when'}, to = 'when'},
    {name = 'enter_then', from = {'given', 'when', 'then'}, to = 'then'},
    {name = 'enter_and', from = 'given', to = 'given'},
    {name = 'enter_and', from = 'when', to = 'when'},
    {name = 'enter_and', from = 'then', to = 'then'},
}

local calls = {}
local function recorder(m, event, from, to, arg)
    calls[#calls + 1] = {m = m, event = event, from = from, to = to, arg = arg}
end
local callbacks = {onrule = recorder, ongiven = recorder, onwhen = recorder, onthen = recorder}

-- Programs as sequences of events: {event, accepted, state afterwards}.
local programs = {
    {{'enter_rule', true, 'rule'}, {'enter_scenario', true, 'scenario'},
     {'enter_rule', true, 'rule'}, {'enter_given', true, 'given'}, {'enter_and', true, 'given'},
     {'enter_when', true, 'when'}, {'enter_and', true, 'when'}, {'enter_then', true, 'then'},
     {'enter_and', true, 'then'}, {'enter_then', true, 'then'}},
    {{'enter_when', false, 'init'}, {'enter_and', false, 'init'}, {'enter_then', false, 'init'},
     {'enter_given', true, 'given'}, {'enter_then', true, 'then'}, {'enter_when', false, 'then'},
     {'enter_given', false, 'then'}, {'enter_rule', false, 'then'}},
    {{'enter_given', true, 'given'}, {'enter_when', true, 'when'},
     {'enter_given', false, 'when'}, {'enter_scenario', false, 'when'}},
}
for p, program in ipairs(programs) do
    local m = machine.create({initial = 'init', events = events, callbacks = callbacks})
    assert(m.current == 'init')
    for s, step in ipairs(program) do
        local before = #calls
        local from = m.current
        local arg = {step = s}
        assert(m[step[1]](m, arg) == step[2], 'program ' .. p .. ' step ' .. s .. ' answer')
        assert(m.current == step[3], 'program ' .. p .. ' step ' .. s .. ' state')
        if not step[2] then
            assert(#calls == before, 'a refused event calls nothing')
        elseif callbacks['on' .. step[3]] then
            local c = calls[#calls]
            assert(#calls == before + 1 and c.m == m and c.event == step[1] and c.from == from)
            assert(c.to == step[3] and c.arg == arg, 'callback arguments')
        else
            assert(#calls == before, 'no callback for a state without one')
        end
    end
end

-- Two machines do not share state; errors in callbacks propagate.
local one = machine.create({initial = 'a', events = {{name = 'go', from = 'a', to = 'b'}}})
local two = machine.create({initial = 'a', events = {{name = 'go', from = 'a', to = 'b'}}})
assert(one:go() and one.current == 'b' and two.current == 'a' and not one:go())
local failing = machine.create({
    initial = 'a',
    events = {{name = 'go', from = 'a', to = 'b'}},
    callbacks = {onb = function() error('callback failed', 0) end},
})
fails('callback failed', failing.go, failing)
assert(failing.current == 'b', 'the state is entered before its callback runs')

-- Malformed descriptions are refused with a clear message.
local malformed = {
    {nil, 'create needs an initial state and a list of events'},
    {{events = {}}, 'create needs an initial state and a list of events'},
    {{initial = 'a'}, 'create needs an initial state and a list of events'},
    {{initial = 'a', events = {{from = 'a', to = 'b'}}}, 'event 1 needs a name and a target state'},
    {{initial = 'a', events = {{name = 'go', from = 'a'}}},
     'event 1 needs a name and a target state'},
    {{initial = 'a', events = {{name = 'go', to = 'b'}}},
     'event go needs the states it leaves from'},
}
for _, c in ipairs(malformed) do fails(c[2], machine.create, c[1]) end
