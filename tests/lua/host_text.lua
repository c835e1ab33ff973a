--! conf: debug=0
-- The parser's string helpers.

local prefixes = {
    { '  Given I have', 'given' },
    { 'WHEN\tI create', 'when' },
    { 'single', nil },
    { '', nil },
    { '    ', nil },
    { 'Then ', 'then' },
}
for _, c in ipairs(prefixes) do
    assert(parse_prefix(c[1]) == c[2], 'parse_prefix of "' .. c[1] .. '"')
end
assert(parse_prefix(string.rep(' ', 1030) .. 'given x') == nil, 'nothing past the line limit')
assert(parse_prefix(string.rep('a', 1030) .. ' x') == nil, 'a word past the line limit')

assert(trim(' \t\n\v\f\r a b \r\n') == 'a b')
assert(trimq(" ' 'name' ' ") == 'name')
assert(trim(12) == '12', 'numbers are read as text')
assert(not pcall(trim, {}), 'a table is refused')

local comparisons = {
    { '  Abc', 'abc', true },
    { 'abc ', 'abc', false },
    { 'ABC', 'abd', false },
    { "have a ''", "HAVE A ''", true },
}
for _, c in ipairs(comparisons) do
    assert(strcasecmp(c[1], c[2]) == c[3], 'strcasecmp of "' .. c[1] .. '" and "' .. c[2] .. '"')
end
local ok, err = pcall(strcasecmp, string.rep('x', 1025), 'x')
assert(not ok and err:find('strcasecmp: arg #1 MAX_LINE limit hit', 1, true))
ok, err = pcall(strcasecmp, 'x', string.rep('x', 1025))
assert(not ok and err:find('strcasecmp: arg #2 MAX_LINE limit hit', 1, true))
