--! conf: debug=0,memwipe=1
-- With memory wiping on, collected OCTETs of every size are overwritten and
-- released while the live ones keep their bytes.
local O = require'octet'

local keep = {}
for _, n in ipairs({1, 15, 16, 244, 245, 246, 255, 256, 257, 1000, 65536}) do
    local garbage = O.random(n)
    keep[n] = {O.new(garbage), garbage:hex()}
end
collectgarbage('collect')
collectgarbage('collect')
for n, pair in pairs(keep) do
    assert(pair[1]:hex() == pair[2], 'live octet of ' .. n .. ' bytes unchanged')
end
keep = nil
collectgarbage('collect')
