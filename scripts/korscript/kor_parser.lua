-- The Korscript parser: its state machine and the reading of a program's
-- lines into statements.

return function(KOR, engine)
    local program_error = engine.program_error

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

    -- The check mode walks programs with the same machine.
    KOR.PARSER_EVENTS = EVENTS

    local BLOCK_NAMES = {
        init = 'the start', rule = 'a Rule line', scenario = 'a Scenario line',
        given = 'the Given block', when = 'the When block', ['then'] = 'the Then block',
    }

    -- Why the machine refused a line in state from: the block order.
    function KOR.order_problem(from, line)
        local word = string.match(trim(line), '^%S+')
        if from == 'init' or from == 'rule' or from == 'scenario' then
            return 'a program starts with Given (after its Rule and Scenario lines), not with '
                .. word
        end
        return word .. ' cannot follow ' .. BLOCK_NAMES[from]
            .. ': the blocks are Rule, Scenario, Given, When, Then, in this order'
    end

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
        self.DATA_ORIGIN = engine.data_origin_table()
        WHO = nil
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
        KOR.assert(luatype(transition) == 'function', 'Invalid Korscript prefix: ' .. prefix
            .. ' (a line starts with Rule, Scenario, Given, When, Then or And)')
        local from = self.machine.current
        local entered = transition(self.machine, { msg = line, Z = self })
        KOR.assert(entered, KOR.order_problem(from, line))
    end

    -- Line feeds before the first line, which the line iterator trims away.
    local function leading_lines(text)
        local _, count = string.gsub(string.match(text, '^%s*'), '\n', '')
        return count
    end

    -- A program is text: a zero byte in it is refused with its line, never taken for the end.
    local function refuse_zero_byte(text)
        local at = string.find(text, '\0', 1, true)
        if not at then return end
        local before = string.sub(text, 1, at - 1)
        local _, newlines = string.gsub(before, '\n', '')
        local line = string.match(before, '[^\n]*$') .. (string.match(text, '^[^\n]*', at + 1) or '')
        program_error(newlines + 1, string.gsub(line, '%z', ' '), 'zero byte in the program')
    end

    function KOR:parse(text)
        refuse_zero_byte(text)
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
        return true
    end
end
