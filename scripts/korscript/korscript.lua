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

-- A trace line: the trimmed text, marked as a statement unless it is tagged.
local function trace_text(src)
    local text = trim(src)
    if string.sub(text, 1, 1) ~= '[' then text = ' .  ' .. text end
    return text
end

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

-- An error's text without the position of the engine code that raised it:
-- what the program author needs is the program line, given beside it.
local function without_position(err)
    local text = tostring(err)
    return (string.gsub(text, '^[^\n:]*:%d+: ', '', 1))
end

local function program_error(number, line, cause)
    local where = string.format('Korscript line %d: %s', number or 0, trim(line))
    error(where .. '\n    ' .. without_position(cause), 0)
end

-- Line feeds before the first line, which the line iterator trims away.
local function leading_lines(text)
    local _, count = string.gsub(string.match(text, '^%s*'), '\n', '')
    return count
end

function KOR:parse(text)
    if #text < MIN_PROGRAM then
        KOR.warn('Korscript text too short to parse')
        return false
    end
    self.line = leading_lines(text)
    for line in korscript_newline_iter(text) do
        self.line = self.line + 1
        if not korscript_isempty(line) and not korscript_iscomment(line) then
            local ok, err = pcall(parse_line, self, line)
            if not ok then program_error(self.line, line, err) end
        end
    end
    collectgarbage('collect')
    return true
end

-- A number that the interpreter cannot hold as written is refused rather
-- than imported changed.
local IMPORT_OPTIONS = { exact_numbers = true }

-- The kind of a decoded document that is not a table of named values; the
-- CBOR simple values (null, undefined) are tables of the codec.
local function document_kind(value)
    if value == nil then return 'null' end
    if luatype(value) ~= 'table' then return luatype(value) end
    if CBOR and (value == CBOR.null or value == CBOR.undefined) then return tostring(value) end
    return nil
end

-- The JSON decoder refuses a null or false document as a failure of its own;
-- such a document is reported by its kind like any other non-table.
local function failed_json_kind(text)
    if CONF.input.format.name ~= 'json' or not JSON.raw_decode then return nil end
    local ok, value = pcall(JSON.raw_decode, text)
    if ok and not value then return value == nil and 'null' or 'boolean' end
    return nil
end

-- DATA and KEYS hold named values: a document that decodes to anything but a
-- table (a number, a text, null) is refused by the name of the input.
local function decode_input(name, text)
    if not text then return {} end
    local ok, value = pcall(CONF.input.format.fun, text, IMPORT_OPTIONS)
    local kind = ok and document_kind(value) or (not ok and failed_json_kind(text))
    if kind then
        exitcode(1)
        error(name .. ' must decode to a table, not to ' .. kind, 0)
    end
    if ok then return value end
    exitcode(1)
    local format = tostring(CONF.input.format.name)
    error(name .. ' cannot be decoded as ' .. format .. ': ' .. without_position(value), 0)
end

-- The real metatable of a value, as the type function of the helpers reads it.
local metatable_of = debug.getmetatable

-- The guard's memory of values it has let through, so that a leaf seen
-- before costs one table lookup instead of a type test:
--   passed: number or userdata -> true. A number always passes. A userdata
--     gets its metatable when it is made and keeps it (the classes set it
--     only on new objects, the debug library refuses userdata), so one that
--     passed passes again while its class keeps the type name it had.
--     Weak keys: the memory keeps no object alive.
--   class_tables: metatable -> the type name it had when it was found to
--     mark one of our classes (iskor); checked at every guard, and a renamed
--     class makes the guard forget everything it let through.
local passed = setmetatable({}, { __mode = 'k' })
local class_tables = {}

local function forget_renamed_classes()
    for mt, name in next, class_tables do
        if rawget(mt, '__name') ~= name then
            class_tables = {}
            passed = setmetatable({}, { __mode = 'k' })
            return
        end
    end
end

-- The first look at a leaf: numbers and userdata whose type name (the
-- __name of the real metatable, as type reports it) marks one of our classes
-- pass and are remembered; everything else goes to korguard, which judges
-- it (texts that read as numbers pass there, the rest raises).
local function judge_leaf(value, kind)
    if kind == 'number' then
        if value == value then passed[value] = true end
        return
    end
    if kind == 'userdata' then
        local mt = metatable_of(value)
        local name = mt and rawget(mt, '__name')
        if luatype(name) == 'string' and iskor(name) then
            class_tables[mt] = name
            passed[value] = true
            return
        end
    end
    korguard(value)
end

-- Applies the guard to every leaf of ACK before every When and Then
-- statement, without building the copy of ACK that deepmap would.
local function guard_leaves(t)
    for _, value in lua_pairs(t) do
        if not passed[value] then
            local kind = luatype(value)
            if kind == 'table' then
                guard_leaves(value)
            else
                judge_leaf(value, kind)
            end
        end
    end
end

local function guard_tree(t)
    forget_renamed_classes()
    guard_leaves(t)
end

-- The table the guard left in IN. While it is still that table, without
-- entries or metatable, emptying IN again drops nothing, and since nothing
-- was allocated after the collection that ended the previous statement, a
-- collection here could not free anything: both are skipped.
local emptied_input = nil

local function input_already_empty()
    return rawequal(IN, emptied_input) and next(IN) == nil and getmetatable(IN) == nil
end

local function guard_heap()
    if not input_already_empty() then
        IN.KEYS = {}
        IN = {}
        emptied_input = IN
        collectgarbage('collect')
    end
    guard_tree(ACK)
end

-- The cause a statement left in the trace when it failed without raising.
local function last_cause()
    for i = #KOR.traceback, 1, -1 do
        local cause = string.match(KOR.traceback[i], '^ERR (.*)')
        if cause then return cause end
    end
    return 'the statement failed'
end

local function report_failure(record, err)
    if err ~= nil then append_trace(ESC .. '[31;1m[!]' .. ESC .. '[0m ' .. tostring(err)) end
    KOR_traceback = table.concat(KOR.traceback, '\n')
    fatal_report(record.source)
    program_error(record.line, record.source, err ~= nil and err or last_cause())
end

-- True while the run loop is inside a statement, which a full collection
-- follows in any case.
local in_statement = false

-- What a statement calls once it has dropped what it consumed: a full
-- collection, which inside the run loop is the one that ends the statement,
-- so a statement costs one collection however often it asks.
function KOR.collect()
    if not in_statement then collectgarbage('collect') end
end

-- The program as the run loop holds it. A full collection ends every
-- statement and walks everything alive, so each record waiting to run would
-- cost every collection its two tables and their strings. The queue keeps
-- the records instead in one text, each record's fields joined by line feeds
-- (no program line holds one), with the position where each record starts
-- and its function in two parallel arrays, which a collection walks without
-- marking anything new; a record is decoded just before it runs. A record of
-- any other shape (a script may have put it into the AST) is kept as it is.
-- The queue lives through the run, so that the AST can be given back when
-- the run completes.
local FIELD = '\n'

local RECORD_KEYS = { id = true, args = true, source = true, line = true, section = true, hook = true }

local function is_text(value)
    return luatype(value) == 'string' and not string.find(value, FIELD, 1, true)
end

local function is_integer(value) return math.type(value) == 'integer' end

local function plain_args(args)
    if luatype(args) ~= 'table' or getmetatable(args) ~= nil then return false end
    local count = 0
    for _, value in lua_pairs(args) do
        count = count + 1
        if not is_text(value) then return false end
    end
    return count == #args
end

local function packable(record)
    if luatype(record) ~= 'table' or getmetatable(record) ~= nil then return false end
    for key in lua_pairs(record) do
        if not RECORD_KEYS[key] then return false end
    end
    return is_integer(record.id) and is_integer(record.line) and is_text(record.source)
        and is_text(record.section) and record.hook ~= nil and plain_args(record.args)
end

local function pack_record(record)
    local fields = { record.id, record.line, record.section, record.source }
    for i, arg in ipairs(record.args) do fields[4 + i] = arg end
    return table.concat(fields, FIELD)
end

-- The queue of a program: texts and starts (a record kept as it is has no
-- text), hooks and the records kept.
local function queue_of(records)
    local texts, starts, hooks, kept = {}, {}, {}, {}
    local at = 1
    for i = 1, #records do
        local record = records[i]
        starts[i] = at
        if packable(record) then
            local text = pack_record(record)
            texts[#texts + 1] = text
            at = at + #text + #FIELD
            hooks[i] = record.hook
        else
            kept[i] = record
        end
    end
    starts[#records + 1] = at
    return { text = table.concat(texts, FIELD), starts = starts, hooks = hooks, kept = kept,
             n = #records }
end

local function record_at(queue, i)
    local kept = queue.kept[i]
    if kept ~= nil then return kept end
    local text, stop = queue.text, queue.starts[i + 1] - 1
    local fields, at = {}, queue.starts[i]
    while true do
        local found = string.find(text, FIELD, at, true)
        if not found or found >= stop then
            fields[#fields + 1] = string.sub(text, at, stop - 1)
            break
        end
        fields[#fields + 1] = string.sub(text, at, found - 1)
        at = found + 1
    end
    return {
        id = math.tointeger(tonumber(fields[1])),
        line = math.tointeger(tonumber(fields[2])),
        section = fields[3],
        source = fields[4],
        args = { table.unpack(fields, 5) },
        hook = queue.hooks[i],
    }
end

-- The records of a queue, as the parser made them.
local function records_of(queue)
    local records = {}
    for i = 1, queue.n do records[i] = record_at(queue, i) end
    return records
end

-- The trace line of a record, or nil after the last one.
local function trace_line_of(record)
    if record == nil then return nil end
    return trace_text(record.source)
end

-- Runs one statement, whose trace line is made, and returns the following
-- record and its trace line. Both are made before the collection that ends
-- the statement, so that nothing is allocated between that collection and
-- the guard of the next statement.
local function run_statement(self, record, traced, queue, i)
    append_trace(traced)
    local guarded = record.section == 'when' or record.section == 'then'
    if CONF.heapguard and guarded then guard_heap() end
    self.OK = true
    exitcode(0)
    in_statement = true
    local ok, err = pcall(record.hook, table.unpack(record.args))
    in_statement = false
    if not ok or not self.OK then report_failure(record, not ok and err or nil) end
    local following = nil
    if i < queue.n then following = record_at(queue, i + 1) end
    local next_traced = trace_line_of(following)
    record = nil
    collectgarbage('collect')
    return following, next_traced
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
        KOR.warn('Korscript is missing version check, please add: rule check version N.N.N')
    end
    IN = decode_input('DATA', DATA)
    IN.KEYS = decode_input('KEYS', KEYS)
    emptied_input = nil
    local queue = queue_of(self.AST)
    self.AST = {}
    local record = queue.n > 0 and record_at(queue, 1) or nil
    local traced = trace_line_of(record)
    for i = 1, queue.n do
        record, traced = run_statement(self, record, traced, queue, i)
    end
    self.AST = records_of(queue)
    append_trace('--- Korscript execution completed')
    print_out()
    if CONF.output.AST == true then
        printerr('#+AST_BEGIN')
        printerr(CONF.output.format.fun(self.AST))
        printerr('#+AST_END')
    end
end

return KOR
