--! conf: debug=0,rngseed=hex:000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f202122232425262728292a2b2c2d2e2f303132333435363738393a3b3c3d3e3f
-- The random globals and the runtime table under a configured seed.

assert(#RNGSEED == 64)
for _ = 1, 200 do
    local a, b = random8(), random16()
    assert(a >= 0 and a <= 255 and math.type(a) == 'integer')
    assert(b >= 0 and b <= 65535)
end
assert(random_int8 == random8 and random_int16 == random16 and random == random16)
assert(random_int32 == random32)
local negative = false
for _ = 1, 200 do
    if random32() < 0 then negative = true end
end
assert(negative, 'random32 covers values with the top bit set')

local t = runtime_random256()
assert(#t == 256)
local t2 = runtime_random256()
assert(t ~= t2, 'a new table each call')
for i = 1, 256 do assert(t[i] == t2[i] and t[i] >= 0 and t[i] <= 255) end
