-- The check of a Korscript program without running it: every line that
-- starts with no block word, comes out of order, names an unknown rule,
-- setting or scenario, or matches no statement, each with its line and
-- column; sentences that match nothing get the nearest statements, and the
-- scenario they belong to when they belong to one.

local check = {}

local BLOCK_WORD = {
    init = 'the start', rule = 'a Rule line', scenario = 'a Scenario line',
    given = 'the Given block', when = 'the When block', ['then'] = 'the Then block',
}

local function first_column(line) return (string.find(line, '[^ \t]') or 1) end

-- The error text a rule or scenario raised, without the engine's position.
local function cause_of(err)
    return (string.gsub(tostring(err), '^[^\n:]*:%d+: ', '', 1))
end

-- The statements of a registry nearest to a sentence, at most two, and only
-- those near enough to be what was meant.
local function nearest_statements(registry, sentence)
    local scored = {}
    local wanted = string.lower(sentence)
    for text in pairs(registry) do
        local distance = korscript_edit_distance(wanted, string.lower(text))
        scored[#scored + 1] = { text = text, distance = distance }
    end
    table.sort(scored, function(a, b)
        if a.distance ~= b.distance then return a.distance < b.distance end
        return a.text < b.text
    end)
    local limit = math.max(4, #wanted // 3)
    local near, texts = {}, {}
    for i = 1, math.min(2, #scored) do
        if scored[i].distance <= limit then
            near[#near + 1] = '"' .. scored[i].text .. '"'
            texts[#texts + 1] = scored[i].text
        end
    end
    return near, texts
end

-- The column of the first word of a sentence that the nearest statement
-- does not have in its place, found in the line as written; nil when the
-- line does not show it.
local function differing_column(line, sentence, statement)
    local mine, theirs = strtok(string.lower(sentence)), strtok(string.lower(statement))
    for i, word in ipairs(mine) do
        if word ~= theirs[i] and word ~= "''" then
            local lower = string.lower(line)
            local at = 1
            -- The word as a whole word, outside the quoted arguments.
            local masked = string.gsub(lower, "'[^']*'", function(q) return string.rep(' ', #q) end)
            while true do
                local from, to = string.find(masked, word, at, true)
                if not from then return nil end
                local before = from == 1 and ' ' or string.sub(masked, from - 1, from - 1)
                local after = string.sub(masked, to + 1, to + 1)
                if string.find(before, '%s') and (after == '' or string.find(after, '%s')) then
                    return from
                end
                at = to + 1
            end
        end
    end
    return nil
end

-- Where a sentence is registered elsewhere: another block of the loaded
-- statements, or a scenario the program did not name.
local function elsewhere(sentence, block, scenarios_statements)
    for _, other in ipairs({ 'given', 'when', 'then' }) do
        if other ~= block then
            for text in pairs(KOR[other .. '_steps']) do
                if strcasecmp(sentence, text) then
                    return 'this sentence is a statement of ' .. BLOCK_WORD[other]
                end
            end
        end
    end
    for _, s in ipairs(scenarios_statements()) do
        if s.block == block and strcasecmp(sentence, s.sentence) then
            return "this sentence belongs to Scenario '" .. s.scenario .. "': add the line "
                .. "Scenario '" .. s.scenario .. "' before the Given block"
        end
    end
    return nil
end

local function matches(registry, sentence)
    for text in pairs(registry) do
        if strcasecmp(sentence, text) then return true end
    end
    return false
end

-- A rule whose form is unknown gets the nearest form, at the column of its
-- first word after "rule"; any other rule error is given as it was raised.
local function rule_problem(line, cause)
    if cause ~= 'Rule invalid: ' .. line then
        -- The column of the word the cause names, when the line holds it.
        local word = string.match(cause, "'([^']+)'") or string.match(cause, ': (%S+)$')
        local at = word and string.find(string.lower(line), string.lower(word), 1, true)
        return at, cause
    end
    local words = strtok(string.lower(trim(string.gsub(line, ' +', ' '))))
    local written = table.concat({ words[2] or '', words[3] or '' }, ' ')
    local forms = { 'set' }
    for _, rule in ipairs(KORSCRIPT_RULES) do forms[#forms + 1] = rule[1] .. ' ' .. rule[2] end
    local best, best_distance = nil, math.huge
    for _, form in ipairs(forms) do
        local distance = korscript_edit_distance(written, form)
        if distance < best_distance then best, best_distance = form, distance end
    end
    local at = words[2] and string.find(string.lower(line), words[2], 1, true)
    local message = 'unknown rule "' .. trim(written) .. '"'
    if best_distance <= math.max(3, #written // 3) then
        message = message .. '; did you mean "rule ' .. best .. '" ?'
    else
        message = message .. '; the rules are: ' .. table.concat(forms, ', ')
    end
    return at, message
end

local function known_scenario(name)
    for _, scenario in ipairs(require('kor_reference').scenarios()) do
        if scenario == name then return true end
    end
    return false
end

-- Checks text; returns the problems, each { line, column, message }, in
-- the order of the lines.
function check.program(text)
    KOR:begin()
    local problems = {}
    local function problem(number, column, message)
        problems[#problems + 1] = { line = number, column = column, message = message }
    end
    local machine = MACHINE.create({ initial = 'init', events = KOR.PARSER_EVENTS })
    local unmatched = {}
    local statements = 0
    local number = select(2, string.gsub(string.match(text, '^%s*'), '\n', ''))
    for line in korscript_newline_iter(text) do
        number = number + 1
        if not korscript_isempty(line) and not korscript_iscomment(line) then
            local column = first_column(line)
            local prefix = parse_prefix(line)
            local transition = prefix and machine['enter_' .. prefix]
            if not prefix or luatype(transition) ~= 'function' then
                problem(number, column, "not a Korscript line: it starts with none of Rule, "
                    .. "Scenario, Given, When, Then or And")
            else
                local from = machine.current
                if not transition(machine) then
                    problem(number, column, KOR.order_problem(from, line))
                else
                    local state = machine.current
                    local ctx = { msg = line, Z = KOR }
                    if state == 'rule' then
                        local ok, err = pcall(set_rule, ctx)
                        if not ok then
                            local at, message = rule_problem(line, cause_of(err))
                            problem(number, at or column, message)
                        end
                    elseif state == 'scenario' then
                        local head = string.match(line, '^([^:]*)')
                        local name = strtok(string.lower(trim(head)))[2]
                        if name and not known_scenario(trimq(name)) then
                            problem(number, column, "unknown scenario '" .. trimq(name)
                                .. "'; the scenarios are "
                                .. table.concat(require('kor_reference').scenarios(), ', '))
                        else
                            local ok, err = pcall(set_scenario, ctx)
                            if not ok then problem(number, column, cause_of(err)) end
                        end
                    else
                        statements = statements + 1
                        local sentence = korscript_normalise(line)
                        local ignorable = not CONF.parser.strict_match and state ~= 'when'
                        if not matches(KOR[state .. '_steps'], sentence) and not ignorable then
                            unmatched[#unmatched + 1] = {
                                line = number, column = column, block = state,
                                sentence = sentence, text = line,
                            }
                            problem(number, column, nil)
                        end
                    end
                end
            end
        end
    end
    if statements == 0 then problem(number, 1, 'the program has no statements: it needs a Given block') end

    -- The scenarios' statements, read once and only when a sentence needs them.
    local all = nil
    local function scenarios_statements()
        if not all then
            all = {}
            local reference = require('kor_reference')
            for _, scenario in ipairs(reference.scenarios()) do
                for _, s in ipairs(reference.build(scenario).statements) do all[#all + 1] = s end
            end
        end
        return all
    end
    local next_unmatched = 1
    for _, p in ipairs(problems) do
        if p.message == nil then
            local u = unmatched[next_unmatched]
            next_unmatched = next_unmatched + 1
            local message = 'no statement matches "' .. u.sentence .. '"'
            local hint = elsewhere(u.sentence, u.block, scenarios_statements)
            if hint then
                message = message .. '; ' .. hint
            else
                local near, texts = nearest_statements(KOR[u.block .. '_steps'], u.sentence)
                if #near > 0 then
                    message = message .. '; did you mean ' .. table.concat(near, ' or ') .. ' ?'
                    p.column = differing_column(u.text, u.sentence, texts[1]) or p.column
                end
            end
            p.message = message
        end
    end
    return problems
end

-- Checks text and writes every problem as "source:line:column: message" on
-- the error stream; returns the number of problems.
function check.report(text, source)
    local problems = check.program(text)
    for _, p in ipairs(problems) do
        printerr(string.format('%s:%d:%d: %s', source, p.line, p.column, p.message))
    end
    return #problems
end

return check
