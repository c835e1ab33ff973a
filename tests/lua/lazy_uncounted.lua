--! conf: debug=0,maxinstructions=5000
-- Start-up's modules load when first used, during the run; what they do is
-- still start-up's work, which the instruction bound does not count: under
-- a bound of 5000, loading every one of them (listing the globals and the
-- engine's fields) leaves the run its whole allowance, which a loop then
-- nearly uses up.
for _ in pairs(_G) do end
for _ in pairs(KOR) do end
assert(luatype(JSON.encode) == 'function' and luatype(KOR.given_steps.nothing) == 'function')
local n = 0
for i = 1, 1500 do n = n + i end
assert(n == 1125750)
exitcode(0)
