--! conf: debug=0,memmanager=lw
-- Byte strings far larger than the interpreter's own objects, created and
-- dropped in a loop, fit the fixed pool: the collector is told about them.
local kept
for i = 1, 200 do
    local o = OCTET.zero(200000)
    local _, rest = OCTET.chop(o, i)
    kept = rest
end
assert(#kept == 200000 - 200)
for i = 1, 2000 do
    local big = BIG and BIG.new(OCTET.random(48)) or OCTET.random(48)
    kept = big
end
