-- Helpers shared by the Lua tests; run-lua-test side-loads this file before each test.

-- Calls f(...) and asserts that it fails with a message containing expected
-- (plain text, not a pattern); returns the message.
function fails(expected, f, ...)
    local ok, err = pcall(f, ...)
    assert(not ok, 'expected a failure with: ' .. expected)
    assert(string.find(tostring(err), expected, 1, true), 'unexpected error: ' .. tostring(err))
    return tostring(err)
end

-- A deep copy of a record, so that one field can be changed.
function copy(t)
    if luatype(t) ~= 'table' then return t end
    local c = {}
    for k, v in pairs(t) do c[k] = copy(v) end
    return c
end

-- The record with the field at path (a list of keys) replaced by value.
function with(record, path, value)
    local c = copy(record)
    local t = c
    for i = 1, #path - 1 do t = t[path[i]] end
    t[path[#path]] = value
    return c
end
