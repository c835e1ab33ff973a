--! conf: debug=0,memmanager=lw,memwipe=1
-- With memory wiping on, churn of ECP, ECP2 and FP12 values through the pool wipes and releases
-- the garbage and leaves the live values whole.
local O = require'octet'
local B = require'big'

-- What the collector leaves in a collected value is checked by the unit tests
-- (PairingClasses.CollectorWipesEveryCoordinate): a script can no longer reach it.
local e = ECP2.miller(ECP2.generator(), ECP.generator())

-- Churn: garbage of all three classes is wiped and released, the live values stay.
local keep = {}
for i = 1, 16 do
    local k = B.random()
    local point, twist = ECP.generator() * k, ECP2.generator() * k
    local value = ECP2.miller(twist, point)
    keep[i] = {point, point:octet():hex(), twist, twist:octet():hex(), value, value:octet():hex()}
end
for i = 1, 3000 do
    local garbage = {ECP.generator():double(), ECP2.generator() + ECP2.generator(), e * e}
    garbage = nil
end
collectgarbage('collect')
collectgarbage('collect')
for i, entry in ipairs(keep) do
    assert(entry[1]:octet():hex() == entry[2], 'live ECP ' .. i .. ' unchanged')
    assert(entry[3]:octet():hex() == entry[4], 'live ECP2 ' .. i .. ' unchanged')
    assert(entry[5]:octet():hex() == entry[6], 'live FP12 ' .. i .. ' unchanged')
end
