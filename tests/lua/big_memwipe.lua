--! conf: debug=0,memmanager=lw,memwipe=1
-- With memory wiping on and the pool manager, collected BIG values of both sizes are wiped and
-- released while the live ones keep their value, and the pool is not exhausted by churn.
local B = require'big'

local keep = {}
for i = 1, 64 do
    local single = B.random()
    local double = B.sqr(single)
    keep[i] = {B.modmul(single, B.new(1)), single:hex(), double + B.new(0), double:hex()}
end
for _ = 1, 20000 do
    local garbage = B.random() + B.sqr(B.random())
    garbage = nil
end
collectgarbage('collect')
collectgarbage('collect')
for i, entry in ipairs(keep) do
    assert(entry[1]:hex() == entry[2], 'live single ' .. i .. ' unchanged')
    assert(entry[3]:hex() == entry[4], 'live double ' .. i .. ' unchanged')
end
