-- The DP-3T scenario: decentralised proximity tracing. A device rolls its
-- secret day key forward, derives the day's ephemeral identifiers from it,
-- and matches the day keys published for infected devices against the
-- identifiers it has seen. Loaded by a program line Scenario 'dp3t': ...
--
-- The identifier of day key K for period i is AES-256 of the counter block
-- of i (eight zero bytes, then i big-endian) under HMAC-SHA256(K, broadcast
-- key). A day has 1440 / epoch periods, counted from 0 up to and including
-- that number.

SHA256 = HASH.new('sha256')

local MINUTES_PER_DAY = 1440
local ID_BYTES = 16
local MAX_OCTET = 4096000

-- The periods of a day, a real number. The identifiers of a day must fit a
-- byte string, which also keeps the loops below finite.
local function periods_per_day(epoch)
    KOR.assert(epoch > 0, 'Epoch length (minutes) must be positive: ' .. tostring(epoch))
    local epd = MINUTES_PER_DAY / epoch
    KOR.assert(epd * ID_BYTES <= MAX_OCTET, 'Epoch length (minutes) too short: '
        .. tostring(epoch) .. ', the identifiers of a day would pass '
        .. MAX_OCTET .. ' bytes')
    return epd
end

-- AES-CTR changes only the first block of its data: one zero block is
-- enough for an identifier.
local ZERO_BLOCK = O.zero(ID_BYTES)

local function identifier(prf, period) return AES.ctr(prf, ZERO_BLOCK, O.from_number(period)) end

local function prf_of(day_key, broadcast_key) return SHA256:hmac(day_key, broadcast_key) end

When('renew the secret day key to a new day', function()
    KOR.assert(ACK.secret_day_key ~= nil, 'Secret day key not found')
    local renewed = SHA256:process(ACK.secret_day_key)
    KOR.assert(renewed ~= nil, 'Error renewing secret day key (SHA256)')
    ACK.secret_day_key = renewed
end)

When('create the ephemeral ids for today', function()
    KOR.assert(ACK.secret_day_key ~= nil, 'Secret day key not found')
    KOR.assert(ACK.broadcast_key ~= nil, 'Broadcast key not found')
    KOR.assert(luatype(ACK.epoch) == 'number', 'Epoch length (minutes) not found')
    local epd = periods_per_day(ACK.epoch)
    local prf = prf_of(ACK.secret_day_key, ACK.broadcast_key)
    -- the size of the day's identifiers, in whole bytes
    I.spy(math.floor(epd * ID_BYTES))
    local ids = {}
    for i = 0, epd do ids[#ids + 1] = I.spy(identifier(prf, i)) end
    ACK.ephemeral_ids = ids
end)

-- How many times each seen identifier occurs, by its bytes. Only byte
-- strings (and values with a byte form) can equal an identifier.
local function seen_counts(ephemeral_ids)
    local counts = {}
    for _, seen in lua_pairs(ephemeral_ids) do
        local t = type(seen)
        local bytes
        if t == 'korrin.octet' then
            bytes = seen
        elseif t == 'korrin.big' or t == 'korrin.ecp' or t == 'korrin.ecp2' then
            bytes = seen:octet()
        end
        if bytes ~= nil and #bytes > 0 then
            local key = bytes:hex()
            counts[key] = (counts[key] or 0) + 1
        end
    end
    return counts
end

-- Every infected key is listed once for each seen identifier it produced,
-- in the order of the keys and then of the periods.
When('create the proximity tracing of infected ids', function()
    KOR.assert(luatype(ACK.epoch) == 'number', 'Number of moments not found')
    KOR.assert(luatype(ACK.list_of_infected) == 'table', 'List of infected not found')
    KOR.assert(luatype(ACK.ephemeral_ids) == 'table', 'List of ephemeral ids not found')
    KOR.assert(ACK.broadcast_key ~= nil, 'Broadcast key not found')
    local epd = periods_per_day(ACK.epoch)
    local counts = seen_counts(ACK.ephemeral_ids)
    local traced = {}
    for _, infected in lua_ipairs(ACK.list_of_infected) do
        local prf = prf_of(infected, ACK.broadcast_key)
        for i = 0, epd do
            for _ = 1, counts[identifier(prf, i):hex()] or 0 do traced[#traced + 1] = infected end
        end
    end
    ACK.proximity_tracing = traced
end)
