--! conf: debug=0,memmanager=lw
-- In the fixed pool a content buffer that does not fit is refused cleanly:
-- no half-built OCTET is left behind and the run goes on.
local O = require'octet'

local ok, err = pcall(O.zero)
assert(not ok and string.find(err, 'Error allocating new octet of 4096000 bytes', 1, true), err)
collectgarbage('collect')

local parts = {}
for i = 1, 20 do parts[i] = O.zero(100000) end
assert(#parts[20] == 100000)
parts = nil
collectgarbage('collect')
local big = O.zero(3000000)
assert(#big == 3000000)
