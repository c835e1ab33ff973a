-- Debug statements: print the trace, the heap, its schema and the codec
-- records on the error stream while a program runs. The engine also calls
-- these functions to show what went wrong when a run fails.

function debug_traceback()
    for _, entry in ipairs(KOR.traceback) do warn(entry) end
end

-- The heap may hold secrets: its contents are shown only at the highest
-- verbosity; below it, names, types and sizes.
function debug_heap_dump()
    if DEBUG > 2 then
        INSPECT.warn({ a_GIVEN_in = IN, b_WHEN_ack = ACK, c_THEN_out = OUT })
    else
        KOR.heap_summary()
    end
end

function debug_heap_schema()
    INSPECT.schema({ SCHEMA = KOR.heap() })
end

function debug_codec()
    INSPECT.warn({ CODEC = KOR.CODEC })
end

function limit(s)
    KOR.assert(luatype(s) == 'string', 'Argument to limit on-screen not a string')
    if #s > 32 then return s:sub(1, 32) .. '..' end
    return s
end

-- The statements are part of the language at every verbosity, so that a
-- program's validity does not depend on its log level; they print only from
-- verbosity 1.
local function shown(fn)
    return function()
        if DEBUG > 0 then fn() end
    end
end

local statements = {
    backtrace = shown(debug_traceback),
    debug = shown(function() KOR.debug() end),
    schema = shown(debug_heap_schema),
    codec = shown(debug_codec),
}
for sentence, fn in pairs(statements) do
    Given(sentence, fn)
    When(sentence, fn)
    Then(sentence, fn)
end
