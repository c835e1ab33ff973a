--! conf: debug=0
-- The globals table looks as start-up left it before lazy loading: without a
-- metatable, so a script that installs its own (here one that refuses reads
-- of undefined globals) finds every global of start-up already defined.
local strict = {__index = function(_, name) error('undefined global ' .. tostring(name), 2) end}
assert(setmetatable(_G, strict) == _G)
assert(getmetatable(_G) == strict, 'the script\'s metatable is in place')
for _, name in ipairs({'KOR', 'JSON', 'OCTET', 'ECP2', 'VERSION', 'When', 'debug_traceback',
                       'check_codec'}) do
    assert(rawget(_G, name) ~= nil, name .. ' is defined')
end
assert(not pcall(function() return undefined_name end), 'the script\'s metatable works')
assert(VERSION == V(VERSION.original) and KOR.given_steps.nothing, 'values are complete')
setmetatable(_G, nil)
assert(getmetatable(_G) == nil)
exitcode(0)
