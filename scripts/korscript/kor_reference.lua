-- The statement reference, generated from the engine itself: every statement
-- of the base sets and of every scenario, as registered, with its slots named
-- after the parameters of the function that carries it out; what each slot
-- accepts; what it reads and writes in the heap and the errors it raises,
-- read from its own source; the scenario it needs, and an example. Then the
-- schemas with their fields and every rule with its values.
--
-- Loaded only by the command's reference and check modes. The texts of the
-- built-in scripts, which the source reading needs, are handed over by the
-- command in KOR_SOURCES (module name to text); without them the reference
-- has no errors, reads or writes.

local reference = {}

local BLOCKS = { 'given', 'when', 'then' }
local BLOCK_WORD = { given = 'Given', when = 'When', ['then'] = 'Then' }

-- The statement modules that belong to the engine, not to a scenario.
local ENGINE_MODULES = {
    korscript = true,
    korscript_canonical = true,
    korscript_data = true,
    korscript_origin = true,
    korscript_statement_support = true,
}

-- The scenarios: every korscript_ module that is neither a base set nor part
-- of the engine, in name order.
function reference.scenarios()
    local base = {}
    for _, set in ipairs(require('kor_base_sets')) do base[set.module] = true end
    local names = {}
    for module in pairs(KOR_SOURCES or {}) do
        local name = string.match(module, '^korscript_(.+)$')
        if name and not base[module] and not ENGINE_MODULES[module] then
            names[#names + 1] = name
        end
    end
    table.sort(names)
    return names
end

-- What a slot accepts, by the name of the parameter it fills. A slot of
-- another name is a name in the heap.
local function encoding_list()
    return 'an encoding: ' .. table.concat(encoding_names(), ', ')
end

local SLOT_KINDS = {
    encoding = { accepts = encoding_list, sample = 'hex' },
    definition = {
        accepts = function()
            return 'a schema name, an encoding (' .. table.concat(encoding_names(), ', ')
                .. "), or an encoding and 'array' or 'dictionary' ('string dictionary')"
        end,
        sample = 'string',
    },
    algorithm = { accepts = 'sha256 or sha512', sample = 'sha512' },
    base = { accepts = 'a number base from 2 to 36', sample = '16' },
    text = { accepts = 'a text written in the program (blanks become underscores)', sample = '42' },
    class = { accepts = 'ECP or ECP2', sample = 'ECP' },
    count = { accepts = 'a whole number', sample = '3' },
    bits = { accepts = 'a number of bits', sample = '256' },
    total = { accepts = 'a whole number of shares', sample = '5' },
    quorum = { accepts = 'a whole number of shares, at most the total', sample = '3' },
    position = { accepts = 'a position in the list, from 1', sample = '1' },
    modulus = { accepts = 'a whole number above 0', sample = '100' },
    uid = { accepts = 'a text naming it', sample = 'poll' },
    key = { accepts = 'a name in the heap (ACK)', sample = 'key' },
}

-- Slots whose parameter name says less than the sentence does.
local SENTENCE_SLOTS = {
    ["am ''"] = { name = "the program's own name, a text" },
    ["my name is in a '' named ''"] = { key = 'a name in KEYS or DATA (KEYS first)' },
    ["have a '' in ''"] = { section = 'a table in KEYS or DATA' },
    ["have a '' from ''"] = { section = 'the name of a party: a table in KEYS or DATA' },
    ["have a '' named '' in ''"] = { section = 'a table in KEYS or DATA' },
    ["print '' as '' in ''"] = { key = 'the name to print it under in OUT' },
}

local function slot_accepts(block, slot, sentence)
    local special = SENTENCE_SLOTS[sentence]
    if special and special[slot] then return special[slot] end
    local kind = SLOT_KINDS[slot]
    if kind then
        if luatype(kind.accepts) == 'function' then return kind.accepts() end
        return kind.accepts
    end
    if block == 'given' then return 'a name in KEYS or DATA (KEYS first)' end
    return 'a name in the heap (ACK)'
end

local function slot_sample(slot)
    local kind = SLOT_KINDS[slot]
    return kind and kind.sample or slot
end

-- The parameter names of a function, or nil for one without debug names.
local function parameters(fn)
    local info = debug.getinfo(fn, 'u')
    local names = {}
    for i = 1, info.nparams do
        local name = debug.getlocal(fn, i)
        if not name then return nil end
        names[i] = name
    end
    return names
end

local function count_slots(sentence)
    local _, n = string.gsub(sentence, "''", '')
    return n
end

local function slots_of(sentence, fn)
    local n = count_slots(sentence)
    local names = parameters(fn)
    if not names or #names < n then
        names = {}
        for i = 1, n do names[i] = 'arg' .. i end
    end
    local slots = {}
    for i = 1, n do slots[i] = names[i] end
    return slots
end

local function named_sentence(sentence, slots)
    local i = 0
    return (string.gsub(sentence, "''", function()
        i = i + 1
        return '<' .. slots[i] .. '>'
    end))
end

-- Verbs whose sentences read with the pronoun in front: When I create ...
local PRONOUN_VERBS = {
    'have', 'am', 'create', 'write', 'set', 'append', 'rename', 'copy', 'split', 'remove',
    'insert', 'find', 'encrypt', 'decrypt', 'compose', 'renew', 'aggregate', 'add', 'count',
    'randomize', 'pick', 'verify',
}

local function takes_pronoun(sentence)
    local first = string.match(sentence, '^(%a+)')
    for _, verb in ipairs(PRONOUN_VERBS) do
        if first == verb then return true end
    end
    return false
end

local function example_of(block, sentence, slots)
    local i = 0
    local filled = string.gsub(sentence, "''", function()
        i = i + 1
        return "'" .. slot_sample(slots[i]) .. "'"
    end)
    local pronoun = block ~= 'then' and takes_pronoun(sentence) and 'I ' or ''
    return BLOCK_WORD[block] .. ' ' .. pronoun .. filled
end

-- Reading a statement's source ---------------------------------------------

local function source_lines(module)
    local text = KOR_SOURCES and KOR_SOURCES[module]
    if not text then return nil end
    local lines = {}
    for line in string.gmatch(text .. '\n', '([^\n]*)\n') do lines[#lines + 1] = line end
    return lines
end

local function body_of(fn)
    local info = debug.getinfo(fn, 'S')
    local lines = source_lines(info.source)
    if not lines or info.linedefined <= 0 then return nil, nil end
    local body = {}
    for i = info.linedefined, info.lastlinedefined do body[#body + 1] = lines[i] or '' end
    return table.concat(body, '\n'), info.source
end

-- The body of a function defined by name in a module: from its definition
-- to the first line that closes it at the same indentation.
local function named_body(module, name)
    local lines = source_lines(module)
    if not lines then return nil end
    for i, line in ipairs(lines) do
        local indent = string.match(line, '^(%s*)local function ' .. name .. '%(')
            or string.match(line, '^(%s*)function [%w_]+%.' .. name .. '%(')
            or string.match(line, '^(%s*)function ' .. name .. '%(')
        if indent then
            local body = { line }
            for j = i + 1, #lines do
                body[#body + 1] = lines[j]
                if lines[j] == indent .. 'end' then break end
            end
            return table.concat(body, '\n')
        end
    end
    return nil
end

-- A message expression as a reader sees it: literal texts as they are, the
-- values joined to them in angle brackets; nil for an expression that does
-- not start with a literal text.
local function message_text(expression)
    local parts, i, n = {}, 1, #expression
    while i <= n do
        local c = string.sub(expression, i, i)
        if c == "'" or c == '"' then
            local close = string.find(expression, c, i + 1, true)
            if not close then return nil end
            parts[#parts + 1] = string.sub(expression, i + 1, close - 1)
            i = close + 1
        elseif string.sub(expression, i, i + 1) == '..' or string.find(c, '%s') then
            i = i + (c == '.' and 2 or 1)
        else
            local depth, j = 0, i
            while j <= n do
                local d = string.sub(expression, j, j)
                if d == '(' then depth = depth + 1 elseif d == ')' then depth = depth - 1 end
                if depth == 0 and string.sub(expression, j, j + 1) == '..' then break end
                j = j + 1
            end
            local value = trim(string.sub(expression, i, j - 1))
            if #parts == 0 then return nil end
            parts[#parts + 1] = '<' .. (string.match(value, '^tostring%((.*)%)$') or value) .. '>'
            i = j
        end
    end
    return table.concat(parts)
end

-- The last argument of a call's argument list, at the outer level.
local function last_argument(arguments)
    local depth, start = 0, 1
    for i = 1, #arguments do
        local c = string.sub(arguments, i, i)
        if c == '(' or c == '{' or c == '[' then
            depth = depth + 1
        elseif c == ')' or c == '}' or c == ']' then
            depth = depth - 1
        elseif c == ',' and depth == 0 then
            start = i + 1
        end
    end
    return string.sub(arguments, start)
end

local function add_unique(list, seen, text)
    if text ~= '' and not seen[text] then
        seen[text] = true
        list[#list + 1] = text
    end
end

local function errors_in(body, errors, seen)
    for name in string.gmatch(body, 'KOR%.not_found%(([%w_]+)%)') do
        add_unique(errors, seen, 'Object not found: <' .. name .. '> (looked for in the heap)')
    end
    for arguments in string.gmatch(body, 'KOR%.assert(%b())') do
        local message = last_argument(string.sub(arguments, 2, -2))
        local text = message_text(trim(message))
        if text then add_unique(errors, seen, text) end
    end
    for arguments in string.gmatch(body, '[^%w_.]error(%b())') do
        local inner = string.sub(arguments, 2, -2)
        local message = string.match(inner, '^(.-),%s*%d+%s*$') or inner
        local text = message_text(trim(message))
        if text then add_unique(errors, seen, text) end
    end
end

-- The parameter names of a helper, from its definition line.
local function helper_parameters(helper)
    local list = string.match(helper, '^[^\n]-function [%w_.]+%(([^)]*)%)') or ''
    local names = {}
    for name in string.gmatch(list, '[%a_][%w_]*') do names[#names + 1] = name end
    return names
end

-- The arguments of a call, split at the outer commas.
local function call_arguments(arguments)
    local list, depth, start = {}, 0, 1
    for i = 1, #arguments do
        local c = string.sub(arguments, i, i)
        if c == '(' or c == '{' then
            depth = depth + 1
        elseif c == ')' or c == '}' then
            depth = depth - 1
        elseif c == ',' and depth == 0 then
            list[#list + 1] = trim(string.sub(arguments, start, i - 1))
            start = i + 1
        end
    end
    list[#list + 1] = trim(string.sub(arguments, start))
    return list
end

-- Helpers a statement calls that are defined by name in its own module or
-- in the statement support module, and the helpers they call: their errors
-- are the statement's too, with the helper's parameters named as the call
-- passed them.
local function helper_errors(body, module, errors, seen, depth)
    for name, open_at in string.gmatch(body, '([%a_][%w_]*)()%(') do
        local arguments = string.match(body, '^%b()', open_at) or '()'
        local helper = named_body(module, name) or named_body('korscript_statement_support', name)
        if helper and not string.find(body, 'function ' .. name .. '%(', 1) then
            local own, own_seen = {}, {}
            errors_in(helper, own, own_seen)
            if depth < 2 then helper_errors(helper, module, own, own_seen, depth + 1) end
            local given = call_arguments(string.sub(arguments, 2, -2))
            local renamed = {}
            for i, parameter in ipairs(helper_parameters(helper)) do
                if given[i] and string.match(given[i], '^[%a_][%w_]*$') then
                    renamed[parameter] = given[i]
                end
            end
            for _, message in ipairs(own) do
                local text = string.gsub(message, '<([%a_][%w_]*)>', function(p)
                    return '<' .. (renamed[p] or p) .. '>'
                end)
                add_unique(errors, seen, text)
            end
        end
    end
end

-- The heap places a body names: ACK[slot] and ACK.name, written when
-- assigned, read otherwise; store('name', ...) writes ACK.name.
local function places(body, slots)
    local is_slot = {}
    for _, slot in ipairs(slots) do is_slot[slot] = true end
    local reads, writes, seen_r, seen_w = {}, {}, {}, {}
    local function place(heap, key, fixed)
        if fixed then return heap .. '.' .. key end
        if is_slot[key] then return heap .. '[' .. key .. ']' end
        return nil
    end
    for _, heap in ipairs({ 'ACK', 'OUT' }) do
        for key, after in string.gmatch(body, heap .. '%[([%w_]+)%]%s*(=?=?)') do
            local p = place(heap, key, false)
            if p then
                if after == '=' then add_unique(writes, seen_w, p) else add_unique(reads, seen_r, p) end
            end
        end
        for key, after in string.gmatch(body, heap .. '%.([%a_][%w_]*)%s*(=?=?)') do
            local p = place(heap, key, true)
            if after == '=' then add_unique(writes, seen_w, p) else add_unique(reads, seen_r, p) end
        end
    end
    for key in string.gmatch(body, "store%(%s*'([%w_]+)'") do add_unique(writes, seen_w, 'ACK.' .. key) end
    for key in string.gmatch(body, 'found%(([%w_]+)%)') do
        local p = place('ACK', key, false)
        if p then add_unique(reads, seen_r, p) end
    end
    return reads, writes
end

-- The heap a block reaches in any case: Given reads the inputs and
-- acknowledges into ACK, Then copies from ACK into OUT.
local function block_places(block, slots, reads, writes)
    if block == 'given' and #slots > 0 then
        table.insert(reads, 1, 'KEYS, then DATA')
        if #writes == 0 then writes[1] = 'ACK' end
    elseif block == 'then' then
        if #reads == 0 then reads[1] = 'ACK' end
        if #writes == 0 then writes[1] = 'OUT' end
    end
end

local function describe(block, sentence, fn, module)
    local slots = slots_of(sentence, fn)
    local entry = {
        block = block,
        sentence = sentence,
        named = BLOCK_WORD[block] .. ' ' .. (block ~= 'then' and takes_pronoun(sentence) and 'I ' or '')
            .. named_sentence(sentence, slots),
        scenario = module and string.match(module, '^korscript_(.+)$') or nil,
        slots = {},
        errors = {},
        example = example_of(block, sentence, slots),
    }
    for i, slot in ipairs(slots) do
        entry.slots[i] = { name = slot, accepts = slot_accepts(block, slot, sentence) }
    end
    local body, defined_in = body_of(fn)
    local reads, writes = {}, {}
    if body then
        local seen = {}
        errors_in(body, entry.errors, seen)
        helper_errors(body, defined_in, entry.errors, seen, 1)
        reads, writes = places(body, slots)
    end
    block_places(block, slots, reads, writes)
    entry.reads, entry.writes = reads, writes
    return entry
end

local function schema_fields(fn)
    local body = body_of(fn)
    local fields, seen = {}, {}
    if body then
        -- The fields a schema reads: the name after the object in calls
        -- such as KOR.get(obj, 'field') and big_field(obj, 'field', where).
        for field in string.gmatch(body, "[%w_]%(%s*[%w_]+%s*,%s*'([%w_]+)'") do
            add_unique(fields, seen, field)
        end
    end
    return fields
end

-- Loading statement sets with recording registration ------------------------

-- Runs load with Given, When, Then and KOR.add_schema recording what it
-- registers, and puts the engine's own back afterwards.
local function recorded(load)
    local saved = { Given = Given, When = When, Then = Then, add_schema = KOR.add_schema }
    local statements, schemas = {}, {}
    local function recorder(block)
        return function(sentence, fn) statements[#statements + 1] = { block, sentence, fn } end
    end
    Given, When, Then = recorder('given'), recorder('when'), recorder('then')
    KOR.add_schema = function(list)
        for name, fn in pairs(list) do schemas[#schemas + 1] = { name, fn } end
    end
    local ok, err = pcall(load)
    Given, When, Then, KOR.add_schema = saved.Given, saved.When, saved.Then, saved.add_schema
    if not ok then error(err, 0) end
    return statements, schemas
end

local function collect_module(module, scenario, into)
    local statements, schemas = recorded(function() require(module) end)
    for _, s in ipairs(statements) do
        local entry = describe(s[1], s[2], s[3], scenario and module or nil)
        entry.set = string.match(module, '^korscript_(.+)$')
        into.statements[#into.statements + 1] = entry
    end
    for _, s in ipairs(schemas) do
        into.schemas[#into.schemas + 1] = {
            name = s[1], scenario = scenario and string.match(module, '^korscript_(.+)$') or nil,
            fields = schema_fields(s[2]),
        }
    end
end

-- Rules: the forms the parser takes, with the values each accepts.
local RULE_VALUES = {
    ['check version'] = 'a version such as 1.0.0',
    ['input encoding'] = encoding_list,
    ['output encoding'] = encoding_list,
    ['input format'] = 'json or cbor',
    ['output format'] = 'json or cbor',
}

local function rules()
    local list = {}
    for _, rule in ipairs(KORSCRIPT_RULES) do
        local form = rule[1] .. ' ' .. rule[2]
        local values = RULE_VALUES[form]
        if luatype(values) == 'function' then values = values() end
        list[#list + 1] = { rule = 'rule ' .. form .. (values and ' <value>' or ''), values = values }
    end
    local keys = {}
    for key in pairs(RULE_SETTINGS) do keys[#keys + 1] = key end
    table.sort(keys)
    for _, key in ipairs(keys) do
        local values = RULE_SETTINGS[key].values
        list[#list + 1] = {
            rule = 'rule set ' .. key .. ' <value>',
            values = values and table.concat(values, ' or ') or 'any word or number',
        }
    end
    return list
end

local function by_block_and_sentence(a, b)
    local order = { given = 1, when = 2, ['then'] = 3 }
    if a.block ~= b.block then return order[a.block] < order[b.block] end
    return a.sentence < b.sentence
end

-- The reference: of everything (name nil), of the base sets ('base'), or of
-- one scenario.
function reference.build(name)
    local into = { statements = {}, schemas = {} }
    if name == nil or name == 'base' then
        for _, set in ipairs(require('kor_base_sets')) do collect_module(set.module, false, into) end
    end
    for _, scenario in ipairs(reference.scenarios()) do
        if name == nil or name == scenario then
            collect_module('korscript_' .. scenario, true, into)
        end
    end
    -- A statement that several blocks register (the debug statements) is one
    -- entry per block.
    table.sort(into.statements, by_block_and_sentence)
    table.sort(into.schemas, function(a, b) return a.name < b.name end)
    into.rules = (name == nil or name == 'base') and rules() or {}
    return into
end

-- Renderings ----------------------------------------------------------------

local function join(list, empty) return #list > 0 and table.concat(list, '; ') or empty end

local function text_of(ref)
    local out = {}
    local function add(line) out[#out + 1] = line end
    local scope = nil
    for _, s in ipairs(ref.statements) do
        local where = s.scenario and ("Scenario '" .. s.scenario .. "'") or 'base statements'
        if where ~= scope then
            if scope then add('') end
            add('== ' .. where)
            scope = where
        end
        add('')
        add(s.named)
        for _, slot in ipairs(s.slots) do add('    <' .. slot.name .. '>  ' .. slot.accepts) end
        add('    reads    ' .. join(s.reads, 'nothing'))
        add('    writes   ' .. join(s.writes, 'nothing'))
        if #s.errors > 0 then add('    errors   ' .. join(s.errors)) end
        if s.scenario then add("    needs    Scenario '" .. s.scenario .. "'") end
        add('    example  ' .. s.example)
    end
    if #ref.schemas > 0 then
        add('')
        add('== schemas')
        for _, schema in ipairs(ref.schemas) do
            local where = schema.scenario and (" (Scenario '" .. schema.scenario .. "')") or ''
            add(schema.name .. where .. ': ' .. join(schema.fields, 'a single value'))
        end
    end
    if #ref.rules > 0 then
        add('')
        add('== rules')
        for _, rule in ipairs(ref.rules) do
            add(rule.rule .. (rule.values and ('    ' .. rule.values) or ''))
        end
    end
    return table.concat(out, '\n')
end

local function markdown_escape(text) return (string.gsub(text, '([|<>*_`])', '\\%1')) end

local function markdown_of(ref)
    local out = {
        '# Korscript statements',
        '',
        'Generated by `korrin --reference --markdown` from the engine itself; `make test` fails',
        'when this file is stale. A program is a Given block, then an optional When block, then',
        'an optional Then block, after optional Rule and Scenario lines; `And` continues the',
        "block it is in, and a line starting with `#` is a comment. `<slot>` stands for a quoted",
        "argument, `'like this'`.",
    }
    local function add(line) out[#out + 1] = line end
    local scope = nil
    for _, s in ipairs(ref.statements) do
        local where = s.scenario and ("Scenario '" .. s.scenario .. "'") or 'Base statements'
        if where ~= scope then
            add('')
            add('## ' .. where)
            scope = where
        end
        add('')
        add('### ' .. markdown_escape(s.named))
        add('')
        for _, slot in ipairs(s.slots) do
            add('- `<' .. slot.name .. '>`: ' .. markdown_escape(slot.accepts))
        end
        add('- reads: ' .. markdown_escape(join(s.reads, 'nothing')))
        add('- writes: ' .. markdown_escape(join(s.writes, 'nothing')))
        if #s.errors > 0 then
            add('- errors: ' .. markdown_escape(join(s.errors)))
        end
        if s.scenario then add("- needs: `Scenario '" .. s.scenario .. "'`") end
        add('- example: `' .. s.example .. '`')
    end
    add('')
    add('## Schemas')
    add('')
    for _, schema in ipairs(ref.schemas) do
        local where = schema.scenario and (" (Scenario '" .. schema.scenario .. "')") or ''
        add('- `' .. schema.name .. '`' .. where .. ': ' .. markdown_escape(join(schema.fields, 'a single value')))
    end
    add('')
    add('## Rules')
    add('')
    for _, rule in ipairs(ref.rules) do
        add('- `' .. rule.rule .. '`' .. (rule.values and (': ' .. markdown_escape(rule.values)) or ''))
    end
    return table.concat(out, '\n')
end

-- Prints the reference of name (nil: everything) as text, json or markdown.
function reference.print(name, form)
    if name ~= nil and name ~= 'base' then
        local known = false
        for _, scenario in ipairs(reference.scenarios()) do known = known or scenario == name end
        if not known then
            error('Unknown scenario: ' .. name .. ' (scenarios: '
                .. table.concat(reference.scenarios(), ', ') .. ', or base)', 0)
        end
    end
    local ref = reference.build(name)
    if form == 'json' then
        print(JSON.encode(ref))
    elseif form == 'markdown' then
        print(markdown_of(ref))
    else
        print(text_of(ref))
    end
end

return reference
