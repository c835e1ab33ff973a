-- The Korscript engine: statement registries, the heap, the parser's state
-- machine and the run loop. A program runs as KOR:begin(), KOR:parse(text),
-- KOR:run().

require('korrin_ast')

local ESC = string.char(27)

local KOR = {
    given_steps = {},
    when_steps = {},
    then_steps = {},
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

local function append_trace(text) table.insert(KOR.traceback, text) end

function KOR:trace(src)
    local text = trim(src)
    if string.sub(text, 1, 1) ~= '[' then text = ' .  ' .. text end
    append_trace(text)
end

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

function KOR.heap() return { IN = IN, TMP = TMP, ACK = ACK, OUT = OUT } end

-- Statement registration: a sentence is registered once.
local CONFLICT = 'Conflicting statement loaded by scenario: '

function Given(text, fn)
    KOR.assert(not KOR.given_steps[text], CONFLICT .. text)
    KOR.given_steps[text] = fn
end

function When(text, fn)
    KOR.assert(not KOR.when_steps[text], CONFLICT .. text)
    KOR.when_steps[text] = fn
end

function Then(text, fn)
    KOR.assert(not KOR.then_steps[text], 'Conflicting statement loaded by scenario : ' .. text)
    KOR.then_steps[text] = fn
end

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

-- Heap summary for failure reports below the highest verbosity: names,
-- types and sizes, never contents, since the heap holds private keys.
local function value_shape(value)
    local kind = type(value)
    if kind == 'string' or kind == 'korrin.octet' then
        return kind .. '[' .. #value .. ']'
    end
    if iskor(kind) then
        local ok, bytes = pcall(function() return value:octet() end)
        if ok and type(bytes) == 'korrin.octet' then return kind .. '[' .. #bytes .. ']' end
    end
    return kind
end

local function summarise(lines, path, value, depth)
    if luatype(value) ~= 'table' then
        table.insert(lines, path .. ': ' .. value_shape(value))
        return
    end
    if depth > 16 then
        table.insert(lines, path .. ': table')
        return
    end
    local keys = {}
    for k in pairs(value) do table.insert(keys, k) end
    table.sort(keys, function(a, b) return tostring(a) < tostring(b) end)
    if #keys == 0 then table.insert(lines, path .. ': table[0]') end
    for _, k in ipairs(keys) do
        summarise(lines, path .. '.' .. tostring(k), value[k], depth + 1)
    end
end

function KOR.heap_summary()
    local lines = {}
    summarise(lines, 'IN', IN, 0)
    summarise(lines, 'ACK', ACK, 0)
    summarise(lines, 'OUT', OUT, 0)
    for _, line in ipairs(lines) do warn(line) end
end

-- The trace and the heap; contents only at the highest verbosity.
function KOR.debug()
    if luatype(debug_traceback) ~= 'function' then return end
    debug_traceback()
    if DEBUG > 2 and luatype(debug_heap_dump) == 'function' then
        debug_heap_dump()
    else
        KOR.heap_summary()
    end
end

function KOR.debug_json()
    write(JSON.encode({ TRACE = KOR.traceback, HEAP = KOR.heap() }))
end

-- The parser's state machine: Rule and Scenario lines come first, then
-- Given, When and Then blocks in that order; And stays in the block.
local EVENTS = {
    { name = 'enter_rule', from = { 'init', 'rule', 'scenario' }, to = 'rule' },
    { name = 'enter_scenario', from = { 'init', 'rule', 'scenario' }, to = 'scenario' },
    { name = 'enter_given', from = { 'init', 'rule', 'scenario', 'given' }, to = 'given' },
    { name = 'enter_when', from = { 'given', 'when' }, to = 'when' },
    { name = 'enter_then', from = { 'given', 'when', 'then' }, to = 'then' },
    { name = 'enter_and', from = 'given', to = 'given' },
    { name = 'enter_and', from = 'when', to = 'when' },
    { name = 'enter_and', from = 'then', to = 'then' },
}

local CALLBACKS = {
    onrule = function(_, _, _, _, ctx) set_rule(ctx) end,
    onscenario = function(_, _, _, _, ctx) set_scenario(ctx) end,
    ongiven = function(...) set_sentence(...) end,
    onwhen = function(...) set_sentence(...) end,
    onthen = function(...) set_sentence(...) end,
}

function KOR:begin()
    self.id = 0
    self.AST = {}
    self.traceback = {}
    self.checks = { version = false }
    self.OK = true
    IN = { KEYS = {} }
    TMP = {}
    ACK = {}
    OUT = {}
    self.CODEC = {}
    self.DATA_ORIGIN = data_origin_table()
    WHO = nil
    collectgarbage('collect')
    self.machine = MACHINE.create({ initial = 'init', events = EVENTS, callbacks = CALLBACKS })
    return true
end

local MIN_PROGRAM = #'and debug'

local function parse_line(self, line)
    local prefix = parse_prefix(line)
    KOR.assert(prefix, 'Invalid Korscript line: ' .. line)
    self.OK = true
    exitcode(0)
    local transition = self.machine['enter_' .. prefix]
    KOR.assert(luatype(transition) == 'function', 'Invalid Korscript prefix: ' .. prefix)
    local entered = transition(self.machine, { msg = line, Z = self })
    local refused = '\n    Invalid transition from ' .. self.machine.current .. ' to Rule block'
    KOR.assert(entered, line .. refused)
end

function KOR:parse(text)
    if #text < MIN_PROGRAM then
        warn('Korscript text too short to parse')
        return false
    end
    for line in korscript_newline_iter(text) do
        if not korscript_isempty(line) and not korscript_iscomment(line) then
            parse_line(self, line)
        end
    end
    collectgarbage('collect')
    return true
end

-- A number that the interpreter cannot hold as written is refused rather
-- than imported changed.
local IMPORT_OPTIONS = { exact_numbers = true }

-- The statements look values up by name in the decoded input: anything but a table (a
-- number, a text, null) holds no names, and is refused with the name of the input.
local function decode_input(text, name)
    if not text then return {} end
    local value = CONF.input.format.fun(text, IMPORT_OPTIONS)
    if value == nil then return {} end
    if luatype(value) ~= 'table' then
        error(name .. ' is not a table of named values: it decodes to a ' .. type(value), 0)
    end
    return value
end

-- Numbers and values of our classes are what the guard lets through; the
-- guard itself judges (and reports) everything else.
local function passes_guard(value)
    local kind = luatype(value)
    if kind == 'number' then return true end
    return kind == 'userdata' and iskor(type(value))
end

-- Applies the guard to every leaf of ACK before every When and Then
-- statement, without building the copy of ACK that deepmap would.
local function guard_leaves(t)
    for _, value in lua_pairs(t) do
        if luatype(value) == 'table' then
            guard_leaves(value)
        elseif not passes_guard(value) then
            korguard(value)
        end
    end
end

local function guard_heap()
    IN.KEYS = {}
    IN = {}
    collectgarbage('collect')
    guard_leaves(ACK)
end

local function report_failure(record, err)
    if err ~= nil then append_trace(ESC .. '[31;1m[!]' .. ESC .. '[0m ' .. tostring(err)) end
    KOR_traceback = table.concat(KOR.traceback, '\n')
    fatal(record.source)
end

local function run_statement(self, record)
    self:trace(record.source)
    local guarded = record.section == 'when' or record.section == 'then'
    if CONF.heapguard and guarded then guard_heap() end
    self.OK = true
    exitcode(0)
    local ok, err = pcall(record.hook, table.unpack(record.args))
    if not ok or not self.OK then report_failure(record, not ok and err or nil) end
    collectgarbage('collect')
end

local function print_out()
    if luatype(OUT) ~= 'table' then
        append_trace('<<< Printing OUT (plain format, not a table)')
        print(OUT)
        return
    end
    append_trace('+++ Adding setup information to { OUT }')
    if CONF.output.versioning == true then OUT.korrin = { version = VERSION.original } end
    append_trace('<<< Encoding { OUT } to ' .. CONF.output.format.name)
    print(CONF.output.format.fun(OUT))
    append_trace('>>> Encoding successful')
end

function KOR:run()
    if not self.checks.version then
        warn('Korscript is missing version check, please add: rule check version N.N.N')
    end
    IN = decode_input(DATA, 'DATA')
    IN.KEYS = decode_input(KEYS, 'KEYS')
    for _, record in ipairs(self.AST) do run_statement(self, record) end
    append_trace('--- Korscript execution completed')
    print_out()
    if CONF.output.AST == true then
        printerr('#+AST_BEGIN')
        printerr(CONF.output.format.fun(self.AST))
        printerr('#+AST_END')
    end
end

return KOR
