-- The Korscript engine: the heap and the trace. The registries (kor_registry),
-- the parser (kor_parser), the heap guard (kor_guard), the failure reports
-- (kor_report) and the run loop (kor_runner) are installed into it here. A
-- program runs as KOR:begin(), KOR:parse(text), KOR:run().

require('korrin_ast')

local KOR = {
    schemas = {},
    id = 0,
    AST = {},
    traceback = {},
    checks = { version = false },
    OK = true,
    CODEC = {},
}

-- Values imported from DATA, by identity (weak keys: the table follows the
-- heap); see korscript_origin.
local function data_origin_table() return setmetatable({}, { __mode = 'k' }) end
KOR.DATA_ORIGIN = data_origin_table()

-- The heap.
IN = { KEYS = {} }
TMP = {}
ACK = {}
OUT = {}
WHO = nil

-- What the engine's modules share and scripts do not see.
local engine = { data_origin_table = data_origin_table }

local function append_trace(text) table.insert(KOR.traceback, text) end
engine.append_trace = append_trace

-- A trace line: the trimmed text, marked as a statement unless it is tagged.
local function trace_text(src)
    local text = trim(src)
    if string.sub(text, 1, 1) ~= '[' then text = ' .  ' .. text end
    return text
end
engine.trace_text = trace_text

function KOR:trace(src) append_trace(trace_text(src)) end

function KOR:ftrace(src) append_trace(' D  KOR:' .. trim(src)) end

function KOR:wtrace(src) append_trace(' W  KOR:' .. trim(src)) end

function KOR.assert(condition, message)
    if condition then return true end
    append_trace('ERR ' .. tostring(message))
    KOR.OK = false
    exitcode(1)
    error(message, 3)
end

-- A warning about what a program is doing, shown from the default verbosity
-- (the host's warning level starts at 2); verbosity 0 asks for errors only.
function KOR.warn(message)
    KOR:wtrace(message)
    if DEBUG > 0 then warn(message) end
end

-- An action line of the engine, under the same rule as KOR.warn.
function KOR.act(message)
    KOR:trace(message)
    if DEBUG > 0 then act(message) end
end

function KOR.heap() return { IN = IN, TMP = TMP, ACK = ACK, OUT = OUT } end

-- The message for a name the heap does not hold: where it was looked for,
-- and the names it does hold (names only, never values).
function KOR.not_found(name)
    local names = {}
    for key in lua_pairs(ACK) do names[#names + 1] = tostring(key) end
    table.sort(names)
    local holds = #names > 0 and ('it holds ' .. table.concat(names, ', ')) or 'it is empty'
    return 'Object not found: ' .. tostring(name) .. ' (looked for in the heap, ACK: ' .. holds .. ')'
end

-- Given, When and Then, and the registries they fill.
local later_fields = require('kor_registry')(KOR)

function Iam(name)
    if name then
        KOR.assert(not WHO, 'Identity already defined in WHO')
        KOR.assert(luatype(name) == 'string', 'Own name not a string')
        WHO = name
    else
        KOR.assert(WHO, 'No identity specified in WHO')
    end
    assert(KOR.OK)
end

-- An error's text without the position of the engine code that raised it:
-- what the program author needs is the program line, given beside it.
function engine.without_position(err)
    local text = tostring(err)
    return (string.gsub(text, '^[^\n:]*:%d+: ', '', 1))
end

-- The name of the program in error lines: the file the command read it
-- from ("stdin" for standard input), set by the host before a run.
KOR.source = 'korscript'

-- "file:line: statement: cause", the shape of compilers' and Lua's own error
-- lines, which editors read to jump to the line.
function engine.program_error(number, line, cause)
    local where = string.format('%s:%d: %s', tostring(KOR.source), number or 0, trim(line))
    error(where .. ': ' .. engine.without_position(cause), 0)
end

-- What a run needs only for some programs loads when first used: the
-- failure reports, the data model, the origins of values and the heap guard.
later_fields({ 'heap_summary', 'debug', 'show_failure', 'debug_json' },
    function() require('kor_report')(KOR) end)
later_fields({ 'add_schema', 'get', 'serialize', 'SIGNATURE_DOMAIN', 'signed_message', 'to_octet' },
    function() require('korscript_data') end)
later_fields({ 'mark_from_data', 'from_data', 'trusted_key', 'check_key_origin' },
    function() require('korscript_origin') end)

local guard_module = nil
local guard = {
    heap = function()
        if not guard_module then guard_module = require('kor_guard')() end
        return guard_module.heap()
    end,
    reset = function()
        if guard_module then guard_module.reset() end
    end,
}

require('kor_parser')(KOR, engine)
require('kor_runner')(KOR, engine, guard)

return KOR
