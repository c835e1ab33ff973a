-- The secret sharing scenario: a secret of up to 32 bytes is split into
-- Shamir shares, any quorum of which composes it again. Loaded by a program
-- line Scenario 'secshare': ...
--
-- A share is { x, y } with BIG coordinates, and the quorum of its split as a
-- number; a share imported without a quorum still composes, unchecked.

LAG = require_once('crypto_lagrange_interpolation')

local MAX_SECRET_BYTES = 32

-- Statements ---------------------------------------------------------------

When("create the secret shares of '' with '' quorum ''", function(name, total, quorum)
    local secret = ACK[name]
    KOR.assert(secret ~= nil, 'Secret not found: ' .. name)
    local bytes = KOR.to_octet(secret)
    KOR.assert(#bytes <= MAX_SECRET_BYTES, 'Secret too big to share: ' .. #bytes
        .. ' bytes, max is ' .. MAX_SECRET_BYTES .. ' bytes')
    local total_shares = tonumber(total)
    KOR.assert(total_shares ~= nil, 'Total shares is not a number: ' .. total)
    local quorum_shares = tonumber(quorum)
    KOR.assert(quorum_shares ~= nil, 'Quorum shares is not a number: ' .. quorum)
    ACK.secret_shares = LAG.create_shared_secret(total_shares, quorum_shares, bytes)
end)

When("compose the secret using ''", function(name)
    local shares = ACK[name]
    KOR.assert(shares ~= nil, 'Shares not found: ' .. name)
    ACK.secret = LAG.compose_shared_secret(shares)
end)

-- Schemas ------------------------------------------------------------------

local function coordinate(obj, name)
    local value = KOR.get(obj, name, BIG.new)
    KOR.assert(type(value) == 'korrin.big', 'Share coordinate ' .. name
        .. ' is not an encoded number')
    return value
end

local function quorum_of(obj)
    local quorum = obj.quorum
    if quorum == nil then return nil end
    KOR.assert(luatype(quorum) == 'number' and math.tointeger(quorum) ~= nil and quorum >= 1,
        'Share quorum is not a whole number of at least 1')
    return math.tointeger(quorum)
end

-- Reused by other statement sets: one share, its coordinates decoded with
-- the input encoding.
function single_share_f(obj)
    KOR.assert(luatype(obj) == 'table', 'Share is not an object with x and y')
    return { x = coordinate(obj, 'x'), y = coordinate(obj, 'y'), quorum = quorum_of(obj) }
end

local function secret_shares_f(obj)
    KOR.assert(luatype(obj) == 'table', 'Secret shares are not a table of shares')
    local shares = {}
    for key, share in lua_pairs(obj) do shares[key] = single_share_f(share) end
    return shares
end

KOR.add_schema({
    single_share = single_share_f,
    secret_shares = secret_shares_f,
})
