-- Korscript parser: splits a program into lines, normalises statements,
-- matches them against the registries and applies rules and scenarios.
-- The functions are globals because the engine's state machine calls them
-- as callbacks.

local ESCAPE_PLAIN = true

-- Replaces the first occurrence of a plain text (no patterns).
local function replace_first(text, find, replacement)
    local from, to = string.find(text, find, 1, ESCAPE_PLAIN)
    if not from then return text end
    return string.sub(text, 1, from - 1) .. replacement .. string.sub(text, to + 1)
end

-- Iterates over the lines of a program: the whole text trimmed, each line
-- without its line feed but with its own white space and carriage return.
function korscript_newline_iter(text)
    local body = trim(text)
    if string.sub(body, -1) ~= '\n' then body = body .. '\n' end
    return string.gmatch(body, '([^\n]*)\n')
end

function korscript_isempty(line) return line == '' end

function korscript_iscomment(line) return string.sub(line, 1, 1) == '#' end

-- Words removed, in this order, once each, from a statement line.
local FILLER_WORDS = {
    'when ', 'then ', 'given ', 'and ', 'that ', 'valid ', 'known as ', 'all ',
}

-- The sentence a line stands for: arguments reduced to '', blanks collapsed,
-- the pronoun, section words and fillers removed, synonyms unified.
local function normalise(line)
    local s = string.gsub(trim(line), "'[^']*'", "''")
    s = string.gsub(s, ' +', ' ')
    s = replace_first(s, 'I ', '')
    s = string.lower(s)
    for _, word in ipairs(FILLER_WORDS) do s = replace_first(s, word, '') end
    s = replace_first(s, ' inside ', ' in ')
    s = replace_first(s, ' an ', ' a ')
    return s
end

-- The sentence of a line, for the check mode.
korscript_normalise = normalise

-- The quoted arguments of a line, in order, blanks turned into underscores.
local function quoted_arguments(line)
    local args = {}
    for arg in string.gmatch(line, "'([^']*)'") do
        args[#args + 1] = string.gsub(arg, ' ', '_')
    end
    return args
end

local function search(sentence, iterate, state, first)
    for text, hook in iterate, state, first do
        if luatype(hook) ~= 'function' then
            error('Korscript function missing: ' .. text, 3)
        end
        if strcasecmp(sentence, text) then return hook end
    end
    return nil
end

-- What the registry holds already first; the full walk loads the statement
-- sets it may still hold back, so that a miss is only reported over them all.
local function find_statement(registry, sentence)
    return search(sentence, next, registry, nil) or search(sentence, pairs(registry))
end

-- Callback of the given, when and then states: matches the line and appends
-- its record to the AST.
function set_sentence(self, event, from, to, ctx)
    local engine = ctx.Z
    local registry = engine[to .. '_steps']
    engine.OK = false
    local hook = find_statement(registry, normalise(ctx.msg))
    if hook then
        engine.id = engine.id + 1
        table.insert(engine.AST, {
            id = engine.id,
            args = quoted_arguments(ctx.msg),
            source = ctx.msg,
            line = engine.line,
            section = to,
            hook = hook,
        })
        engine.OK = true
        return
    end
    -- A When line computes: dropping it would run the rest on what it failed
    -- to check or make, so only Given and Then lines may be ignored.
    if CONF.parser.strict_match or to == 'when' then
        exitcode(1)
        error('Korscript pattern not found: ' .. trim(ctx.msg), 2)
    end
    KOR.warn('Korscript pattern ignored: ' .. trim(ctx.msg))
end

local function rule_invalid(line) error('Rule invalid: ' .. line, 4) end

local function check_version(wanted)
    local given = V(wanted)
    if given == VERSION then
        KOR.act('Korscript version match: ' .. VERSION.original)
    elseif given < VERSION then
        KOR.warn('Korscript written for an older version: ' .. given.original)
    elseif given > VERSION then
        KOR.warn('Korscript written for a newer version: ' .. given.original)
    else
        error('Version check error: ' .. wanted, 3)
    end
    KOR.checks.version = true
end

local function number_or_word(word)
    local n = tonumber(word)
    if n ~= nil then return n end
    return word
end

-- Each rule: the two words after the prefix, how many words after the prefix
-- it needs, and what it does with them.
local RULES = {
    { 'check', 'version', 3, function(w) check_version(w[4]) end },
    { 'input', 'encoding', 3, function(w) CONF.input.encoding = input_encoding(w[4]) end },
    { 'input', 'format', 3, function(w) CONF.input.format = get_format(w[4]) end },
    { 'input', 'untagged', 2, function() CONF.input.tagged = false end },
    { 'output', 'encoding', 3, function(w) CONF.output.encoding = output_encoding(w[4]) end },
    { 'output', 'format', 3, function(w) CONF.output.format = get_format(w[4]) end },
    { 'output', 'versioning', 2, function() CONF.output.versioning = true end },
    { 'output', 'ast', 2, function() CONF.output.AST = true end },
    { 'unknown', 'ignore', 2, function() CONF.parser.strict_match = false end },
}

-- The rule forms, for the statement reference and the check mode.
KORSCRIPT_RULES = RULES

-- The settings a rule set line may change, with the values each takes (no
-- list: any value, checked where it is used). Any other key, or a value not
-- listed, is refused as the program is read: a mistyped setting would leave
-- its default in force without a word (rule set trusts data), and a run
-- cannot tell what the program meant.
RULE_SETTINGS = {
    hash = {},
    heapguard = {},
    trust = { values = { 'keys', 'data' } },
}

-- Edits (insertions, deletions, substitutions) that turn a into b.
local function edit_distance(a, b)
    local previous = {}
    for j = 0, #b do previous[j] = j end
    for i = 1, #a do
        local current = { [0] = i }
        for j = 1, #b do
            local substitution = previous[j - 1]
            if string.byte(a, i) ~= string.byte(b, j) then substitution = substitution + 1 end
            current[j] = math.min(previous[j] + 1, current[j - 1] + 1, substitution)
        end
        previous = current
    end
    return previous[#b]
end

-- The candidate closest to word; ties go to the first in the list.
local function nearest(word, candidates)
    local best, best_distance = nil, math.huge
    for _, candidate in ipairs(candidates) do
        local distance = edit_distance(word, candidate)
        if distance < best_distance then best, best_distance = candidate, distance end
    end
    return best
end

korscript_edit_distance = edit_distance

local function setting_names()
    local names = {}
    for name in pairs(RULE_SETTINGS) do names[#names + 1] = name end
    table.sort(names)
    return names
end

-- Nil when key may be set to value, else what is wrong with the line.
local function setting_problem(key, value)
    local setting = RULE_SETTINGS[key]
    if setting == nil then
        return "unknown setting '" .. key .. "', the nearest known is '"
            .. nearest(key, setting_names()) .. "'"
    end
    if setting.values == nil then return nil end
    for _, allowed in ipairs(setting.values) do
        if value == allowed then return nil end
    end
    return "the setting " .. key .. " takes " .. table.concat(setting.values, ' or ') .. ", not '"
        .. tostring(value) .. "', the nearest is '" .. nearest(tostring(value), setting.values)
        .. "'"
end

local function apply_setting(line, key, value)
    local problem = setting_problem(key, value)
    if problem then error('Rule invalid: ' .. problem .. ': ' .. line, 5) end
    CONF[key] = number_or_word(value)
end

local function apply_rule(line, words)
    for _, rule in ipairs(RULES) do
        local first, second, needed, effect = rule[1], rule[2], rule[3], rule[4]
        if words[2] == first and words[3] == second and #words > needed then
            effect(words)
            return true
        end
    end
    if words[2] == 'set' and words[3] and words[4] then
        apply_setting(line, words[3], words[4])
        return true
    end
    return false
end

-- Callback of the rule state: the rule changes CONF at once.
function set_rule(ctx)
    local line = ctx.msg
    local words = strtok(string.lower(trim(string.gsub(line, ' +', ' '))))
    if not apply_rule(line, words) then rule_invalid(line) end
    KOR.act(line)
end

-- Scenarios loaded before the program is read (a runner keeps interpreters
-- with a program's scenarios ready): the first Scenario line naming one
-- finds it loaded; a second line loads it again, as it always would.
local loaded_ahead = {}

function preload_scenario(name)
    require_once('korscript_' .. name)
    loaded_ahead[name] = true
end

-- Callback of the scenario state: loads the statement set it names.
function set_scenario(ctx)
    local head = string.match(ctx.msg, '^([^:]*)')
    local words = strtok(string.lower(trim(head)))
    local name = words[2]
    if not name then return end
    local module = trimq(name)
    if loaded_ahead[module] then
        loaded_ahead[module] = nil
    else
        require_once('korscript_' .. module)
    end
    ctx.Z:trace('Scenario ' .. name)
end
