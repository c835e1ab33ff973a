--! conf: debug=0,memmanager=lw
-- Under the pool, the digest contexts of HASH objects are part of the run's
-- memory: enough live objects fill the pool, and dead ones give their room back.
local HASH = require'korrin_hash'

local kept = {}
local ok, err = pcall(function()
    for i = 1, 32768 do kept[i] = HASH.new('sha512') end
end)
assert(not ok, '32768 live digest contexts do not fit in the pool')
assert(err:find('not enough memory', 1, true) or err:find('Error allocating new hash generator', 1, true), err)
kept = nil
collectgarbage('collect')

-- Many short-lived objects, in every kind, keep working.
local expected = HASH.new('sha256'):process('abc')
for i = 1, 40000 do
    local h = HASH.new(({'sha256', 'sha384', 'sha512', 'sha3_256', 'sha3_512'})[i % 5 + 1])
    h:feed('abc')
    assert(#h:yeld() > 0)
end
assert(HASH.new('sha256'):process('abc') == expected)
