-- Helpers shared by the Lua tests; run-lua-test side-loads this file before each test.

-- Calls f(...) and asserts that it fails with a message containing expected
-- (plain text, not a pattern); returns the message.
function fails(expected, f, ...)
    local ok, err = pcall(f, ...)
    assert(not ok, 'expected a failure with: ' .. expected)
    assert(string.find(tostring(err), expected, 1, true), 'unexpected error: ' .. tostring(err))
    return tostring(err)
end
