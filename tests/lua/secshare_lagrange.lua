--! conf: debug=0,rngseed=hex:5eed5eed5eed5eed5eed5eed5eed5eed5eed5eed5eed5eed5eed5eed5eed5eed5eed5eed5eed5eed5eed5eed5eed5eed5eed5eed5eed5eed5eed5eed5eed5eed
-- The Lagrange scheme module: shares of a split compose from any quorum in
-- any order, and every count, secret or set of shares that cannot give the
-- secret back is refused with its reason.
local LAG = require_once('crypto_lagrange_interpolation')
assert(LAG._VERSION == 'crypto_lagrange_interpolation.lua 1.0')

-- Every ordered selection of k of the n indices, each given to visit().
local function arrangements(n, k, visit)
    local chosen, used = {}, {}
    local function extend()
        if #chosen == k then return visit(chosen) end
        for i = 1, n do
            if not used[i] then
                used[i] = true
                chosen[#chosen + 1] = i
                extend()
                chosen[#chosen] = nil
                used[i] = false
            end
        end
    end
    extend()
end

local function pick(shares, indices)
    local list = {}
    for i, index in ipairs(indices) do list[i] = shares[index] end
    return list
end

-- A 3-of-5 split: 60 + 120 + 120 ordered quorums or more give the secret;
-- one or two shares are refused.
local secret = O.from_hex('00c0ffee' .. string.rep('5a', 28))
local shares, a0 = LAG.create_shared_secret(5, 3, secret)
assert(#shares == 5 and a0 == BIG.new(secret))
local xs = {}
for _, s in ipairs(shares) do
    assert(type(s.x) == 'korrin.big' and type(s.y) == 'korrin.big' and s.quorum == 3)
    assert(s.x ~= BIG.new(0) and not xs[s.x:hex()], 'every x is non-zero and new')
    xs[s.x:hex()] = true
end
local composed = 0
for k = 3, 5 do
    arrangements(5, k, function(indices)
        local s = LAG.compose_shared_secret(pick(shares, indices))
        assert(s == a0, 'a quorum gives the secret back')
        composed = composed + 1
    end)
end
assert(composed == 300)
-- The octet form of the secret composed drops the secret's leading zero byte.
local _, without_zero = O.chop(secret, 1)
assert(LAG.compose_shared_secret(shares):octet() == without_zero)
for k = 1, 2 do
    arrangements(5, k, function(indices)
        fails(k .. ' shares given, the quorum is 3', LAG.compose_shared_secret, pick(shares, indices))
    end)
end

-- A dictionary of shares composes too, in the order of its keys.
local named = { Alice = shares[1], Carol = shares[3], Eve = shares[5] }
assert(LAG.compose_shared_secret(named) == a0)

-- Shares without their quorum compose unchecked: two of them give another
-- value, three the secret.
local bare = {}
for i, s in ipairs(shares) do bare[i] = { x = s.x, y = s.y } end
assert(LAG.compose_shared_secret({ bare[2], bare[4] }) ~= a0)
assert(LAG.compose_shared_secret({ bare[2], bare[4], bare[5] }) == a0)

-- Quorum 1: every share carries the secret itself, one share is enough.
local single = LAG.create_shared_secret(4, 1, secret)
for _, s in ipairs(single) do
    assert(s.y == BIG.new(secret))
    assert(LAG.compose_shared_secret({ s }) == BIG.new(secret))
end

-- Without a secret, a random one is shared and returned.
local drawn, random_secret = LAG.create_shared_secret(3, 2)
assert(type(random_secret) == 'korrin.big')
assert(LAG.compose_shared_secret({ drawn[3], drawn[1] }) == random_secret)

-- Counts that cannot make a split.
local create = LAG.create_shared_secret
fails('Error calling create_shared_secret: quorum (5) must be smaller than total (5)', create, 5, 5, secret)
fails('quorum (7) must be smaller than total (5)', create, 5, 7, secret)
fails('quorum (0) must be at least 1', create, 5, 0, secret)
fails('quorum (-2) must be at least 1', create, 5, -2, secret)
fails('total (1) must be at least 2', create, 1, 1, secret)
fails('total (0) must be at least 2', create, 0, 1, secret)
fails('quorum (2.5) must be a whole number', create, 5, 2.5, secret)
fails('total (nil) must be a whole number', create, nil, 2, secret)
-- A secret that is not below r would come back as another value.
fails('the secret must be smaller than the group order', create, 5, 3, ECP.order():octet())
fails('the secret must be smaller than the group order', create, 5, 3, O.from_hex(string.rep('ff', 48)))
local largest = ECP.order() - BIG.new(1)
assert(LAG.compose_shared_secret(pick(create(5, 3, largest:octet()), { 5, 1, 3 })) == largest)

-- Sets of shares that cannot give a secret.
local compose = LAG.compose_shared_secret
fails('Error calling compose_shared_secret: no shares given', compose, {})
fails('the shares are not a table', compose, secret)
fails('shares 1 and 3 have the same x', compose, { shares[1], shares[2], shares[1] })
fails('shares 1 and 2 have the same x', compose,
    { bare[1], { x = bare[1].x + ECP.order(), y = bare[2].y }, bare[3] })
fails('share 2 has no y number', compose, { shares[1], { x = shares[2].x }, shares[3] })
fails('share 2 is not a share', compose, { shares[1], secret, shares[3] })
fails('the shares come from different splits, with quorums 3 and 1', compose,
    { shares[1], shares[2], single[1] })
fails('share 1 states an invalid quorum (0)', compose, { { x = shares[1].x, y = shares[1].y, quorum = 0 } })
print('secshare lagrange: 300 ordered quorums compose, every refusal has its reason')
