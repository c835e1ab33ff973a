--! conf: debug=0
-- utf8 functions over malformed lead bytes: F8 to FF followed by continuation
-- bytes announce more bytes than any code point has and are refused, while
-- well-formed texts of one to four bytes per character still count.
local cases = {
    { '', 0 },
    { 'abc', 3 },
    { '\xC3\xA9', 1 },
    { '\xE2\x82\xAC', 1 },
    { '\xF0\x9D\x84\x9E', 1 },
    { 'a\xF0\x9D\x84\x9Eb', 3 },
    { '\xF8\x88\x80\x80\x80', nil },
    { '\xFC\x84\x80\x80\x80\x80', nil },
    { '\xFE' .. string.rep('\x80', 7), nil },
    { '\xFF' .. string.rep('\x80', 8), nil },
    { 'ok\xFF' .. string.rep('\xBF', 9), nil },
}
for i, case in ipairs(cases) do
    local text, want = case[1], case[2]
    local got = utf8.len(text)
    assert(got == want, 'case ' .. i .. ': utf8.len gave ' .. tostring(got))
    if want == nil then
        assert(not pcall(utf8.codepoint, text, 1, -1), 'case ' .. i .. ': codepoint accepted it')
    end
end
print('ok')
