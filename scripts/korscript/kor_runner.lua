-- The Korscript run loop: decodes DATA and KEYS, runs the parsed statements
-- in order and prints OUT.

return function(KOR, engine, guard)
    local append_trace, trace_text = engine.append_trace, engine.trace_text
    local without_position, program_error = engine.without_position, engine.program_error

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

    -- The cause a statement left in the trace when it failed without raising.
    local function last_cause()
        for i = #KOR.traceback, 1, -1 do
            local cause = string.match(KOR.traceback[i], '^ERR (.*)')
            if cause then return cause end
        end
        return 'the statement failed'
    end

    -- The failure is raised as one error line; the trace and the heap are
    -- kept for KOR.show_failure, which the host calls at verbosity 2 and above.
    local function report_failure(record, err)
        if err ~= nil then append_trace('[!] ' .. tostring(err)) end
        KOR_traceback = table.concat(KOR.traceback, '\n')
        KOR.failed_statement = record.source
        program_error(record.line, record.source, err ~= nil and err or last_cause())
    end

    -- True while the run loop is inside a statement.
    local in_statement = false

    -- What a statement calls once it has dropped what it consumed. Outside
    -- a run it collects at once; inside, the collector's step that ends the
    -- statement takes what the statement dropped into account.
    function KOR.collect()
        if not in_statement then collectgarbage('collect') end
    end

    -- The collector's work after a statement, in proportion to what the
    -- statement allocated: what it dropped is freed (and wiped) while the
    -- following statements run, without walking the whole heap each time.
    local function collect_in_proportion(before_kb)
        local grown = collectgarbage('count') - before_kb
        if grown >= 1 then collectgarbage('step', math.ceil(grown)) end
    end

    -- The trace line of a record, or nil after the last one.
    local function trace_line_of(record)
        if record == nil then return nil end
        return trace_text(record.source)
    end

    -- Runs one statement, whose trace line is made, and returns the following
    -- record and its trace line.
    local function run_statement(self, record, traced, records, i)
        append_trace(traced)
        local guarded = record.section == 'when' or record.section == 'then'
        if CONF.heapguard and guarded then
            local ok, err = pcall(guard.heap)
            if not ok then report_failure(record, err) end
        end
        self.OK = true
        exitcode(0)
        local before_kb = collectgarbage('count')
        in_statement = true
        local ok, err = pcall(record.hook, table.unpack(record.args))
        in_statement = false
        if not ok or not self.OK then report_failure(record, not ok and err or nil) end
        collect_in_proportion(before_kb)
        local following = records[i + 1]
        return following, trace_line_of(following)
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
        IN = decode_input('DATA', DATA)
        IN.KEYS = decode_input('KEYS', KEYS)
        guard.reset()
        -- The program runs as parsed; the AST is given back once it has run.
        local records, n = self.AST, #self.AST
        self.AST = {}
        local record = records[1]
        local traced = trace_line_of(record)
        for i = 1, n do
            record, traced = run_statement(self, record, traced, records, i)
        end
        self.AST = records
        -- Said once the program has run, so that a failing run's first line
        -- on the error stream is its error.
        if not self.checks.version then
            KOR.warn('Korscript is missing version check, please add: rule check version N.N.N')
        end
        append_trace('--- Korscript execution completed')
        print_out()
        if CONF.output.AST == true then
            printerr('#+AST_BEGIN')
            printerr(CONF.output.format.fun(self.AST))
            printerr('#+AST_END')
        end
    end
end
