-- Helpers for the lua sections of the case files, run before each of them.

-- Runs a Korscript program with DATA and KEYS encoded from the tables data and keys (absent
-- when not given) and returns what pcall returns for the run.
function run_program(program, data, keys)
    DATA = data and JSON.encode(data) or nil
    KEYS = keys and JSON.encode(keys) or nil
    KOR:begin()
    KOR:parse(program)
    return pcall(KOR.run, KOR)
end

-- True when an entry of the last run's trace contains message (plain text, not a pattern).
function traced(message)
    for _, entry in ipairs(KOR.traceback) do
        if string.find(entry, message, 1, true) then return true end
    end
    return false
end

-- The last run's trace as one text, for the message of a failed check.
function trace_text()
    return table.concat(KOR.traceback, '\n')
end

-- The trace entry of the error that ended the last run: "ERR " and the message of the failing
-- statement (the entry after it is the error as raised, with its position).
function last_error()
    return KOR.traceback[#KOR.traceback - 1]
end

-- Runs a program as run_program does and checks that it fails with message; a failed check is
-- raised at the caller's line.
function fails_with(message, program, data, keys)
    if run_program(program, data, keys) then error('must fail: ' .. message, 2) end
    if last_error() ~= 'ERR ' .. message then
        error('expected "' .. message .. '", trace:\n' .. trace_text(), 2)
    end
end

-- Calls fn and checks that it raises an error whose text contains message (plain text, not a
-- pattern); a failed check is raised at the caller's line.
function fails(message, fn)
    local ok, err = pcall(fn)
    if ok or not string.find(tostring(err), message, 1, true) then
        error('expected an error with "' .. message .. '", got: ' .. tostring(err), 2)
    end
end

-- Runs a program as run_program does, after the version rule that every program of the schemes'
-- cases starts with.
function run_versioned(program, data, keys)
    return run_program('rule check version 1.0.0\n' .. program, data, keys)
end

-- As fails_with, for run_versioned, and with the message anywhere in the trace (an error raised
-- with its position in front of it, say); a failed check is raised at the caller's line.
function fails_versioned(message, program, data, keys)
    if run_versioned(program, data, keys) then error('must fail: ' .. message, 2) end
    if not traced(message) then error('missing "' .. message .. '" in:\n' .. trace_text(), 2) end
end
