--! conf: debug=0
-- Version objects: parsing, equality and precedence.
local V = require('semver')

-- {text, major, minor, patch, prerelease, build}
local parsed = {
    {'1', 1, 0, 0}, {'1.2', 1, 2, 0}, {'1.2.3', 1, 2, 3}, {'0.0.0', 0, 0, 0},
    {'10.20.30-rc.1', 10, 20, 30, 'rc.1'}, {'1.0.0+ce0fb4c', 1, 0, 0, nil, 'ce0fb4c'},
    {'1.2.3-alpha-2.x+build.5-a', 1, 2, 3, 'alpha-2.x', 'build.5-a'},
    {'2-beta', 2, 0, 0, 'beta'}, {'2147483647.0.1', 2147483647, 0, 1},
}
for _, c in ipairs(parsed) do
    local v = V(c[1])
    assert(v.major == c[2] and v.minor == c[3] and v.patch == c[4], c[1])
    assert(math.type(v.major) == 'integer' and math.type(v.patch) == 'integer', c[1])
    assert(v.prerelease == c[5] and v.build == c[6] and v.original == c[1], c[1])
end

local invalid = {
    '', 'a', 'v1.0.0', '1.', '.1', '1..2', '1.2.3.4', '-1', '1.2.3-', '1.2.3+', '1.2.3-a..b',
    '1.2.3-a_b', '1.2.3+b+c', '1.2.x', ' 1.2.3', '1.2.3 ', '2147483648.0.0', '1.-2.3',
}
for _, text in ipairs(invalid) do
    local ok, err = pcall(V, text)
    assert(not ok and err == 'Invalid version: ' .. text, 'refused: "' .. text .. '"')
end
for _, value in ipairs({{5}, {{}}, {nil}}) do
    assert(not pcall(V, value[1]), 'only texts are versions')
end

-- Equality ignores the build; a prerelease counts.
local equal = {{'1', '1.0.0'}, {'1.0.0+a', '1.0.0+b'}, {'1.2-rc.1', '1.2.0-rc.1+x'}}
for _, c in ipairs(equal) do
    local a, b = V(c[1]), V(c[2])
    assert(a == b and not (a < b) and not (a > b), c[1] .. ' == ' .. c[2])
end

-- Each version is lower than the next (the published precedence example first).
local ascending = {
    '1.0.0-alpha', '1.0.0-alpha.1', '1.0.0-alpha.beta', '1.0.0-beta', '1.0.0-beta.2',
    '1.0.0-beta.11', '1.0.0-rc.1', '1.0.0', '1.0.1-0', '1.0.1-1a', '1.0.1', '1.9.0', '1.10.0',
    '1.11.0', '2.0.0-9', '2.0.0-10', '2.0.0-A', '2.0.0-a', '2.0.0',
}
for i = 1, #ascending - 1 do
    local lower, higher = V(ascending[i]), V(ascending[i + 1])
    assert(lower < higher and higher > lower, ascending[i] .. ' < ' .. ascending[i + 1])
    assert(not (higher < lower) and lower ~= higher and lower <= higher and not (higher <= lower))
end

-- Numeric identifiers compare by value: rc.01 and rc.1 are not ordered, yet differ.
local a, b = V('1.0.0-rc.01'), V('1.0.0-rc.1')
assert(not (a < b) and not (a > b) and a ~= b)

-- The text is kept, not printed back.
assert(tostring(V('1.2.3')) ~= '1.2.3' and V('1.2.3').original == '1.2.3')
