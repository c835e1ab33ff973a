-- Shamir's secret sharing over the integers modulo the pairing group order r:
-- a secret is the value at zero of a random polynomial of degree quorum - 1,
-- a share is one point of it, and any quorum of shares gives the secret back
-- by Lagrange interpolation at zero.
--
-- Every share also carries the quorum of its split, so that composing from
-- too few shares is refused instead of yielding an unrelated value, and
-- shares beyond the quorum are checked to lie on the polynomial the first
-- quorum defines. Shares that carry no quorum (plain { x, y } points)
-- compose without those checks.

local lag = { _VERSION = 'crypto_lagrange_interpolation.lua 1.0' }

local R = ECP.order()
local ORDER_BITS = R:bits()
-- Read with the order, as every scheme of the curve does; sharing itself
-- needs no point.
local G = ECP.generator()

-- The message names the scheme function, which is where to look.
local function refuse(fname, message) error('Error calling ' .. fname .. ': ' .. message, 0) end

local function decimal(n) return tostring(math.tointeger(n) or n) end

-- Creating shares ----------------------------------------------------------

local function whole_count(fname, what, n)
    if luatype(n) ~= 'number' or math.tointeger(n) == nil then
        refuse(fname, what .. ' (' .. tostring(n) .. ') must be a whole number')
    end
    return math.tointeger(n)
end

local function check_counts(total, quorum)
    local fname = 'create_shared_secret'
    total = whole_count(fname, 'total', total)
    quorum = whole_count(fname, 'quorum', quorum)
    if quorum < 1 then refuse(fname, 'quorum (' .. decimal(quorum) .. ') must be at least 1') end
    if total < 2 then refuse(fname, 'total (' .. decimal(total) .. ') must be at least 2') end
    if quorum >= total then
        refuse(fname, 'quorum (' .. decimal(quorum) .. ') must be smaller than total ('
            .. decimal(total) .. ')')
    end
    return total, quorum
end

-- The secret as a single-size BIG below r; a larger value would come back
-- reduced modulo r, that is as another secret.
local function secret_scalar(secret)
    if secret == nil then return BIG.random() end
    local value = BIG.new(secret)
    if value:bits() <= ORDER_BITS then
        value = BIG.new(value:octet())
        if value < R then return value end
    end
    refuse('create_shared_secret', 'the secret must be smaller than the group order')
end

-- A fresh abscissa: never zero, which would hand out the secret itself, and
-- never one already given to another share.
local function fresh_x(taken)
    while true do
        local x = BIG.random()
        local key = x:hex()
        if not taken[key] and x ~= BIG.new(0) then
            taken[key] = true
            return x
        end
    end
end

-- f(x) = a0 + a1·x + ... + a(q-1)·x^(q-1) mod r, powers built one by one.
local function evaluate(coefficients, x)
    local y = coefficients[0]
    local power = BIG.new(1)
    for n = 1, #coefficients do
        power = power * x
        y = (y + coefficients[n] * power) % R
    end
    return y
end

-- Returns the array of total shares { x, y, quorum } and the secret as a
-- BIG. Without a secret a random one is shared.
function lag.create_shared_secret(total, quorum, secret)
    total, quorum = check_counts(total, quorum)
    local coefficients = { [0] = secret_scalar(secret) }
    for n = 1, quorum - 1 do coefficients[n] = BIG.random() end
    local shares = {}
    local taken = {}
    for i = 1, total do
        local x = fresh_x(taken)
        shares[i] = { x = x, y = evaluate(coefficients, x), quorum = quorum }
    end
    return shares, coefficients[0]
end

-- Composing ----------------------------------------------------------------

local function key_order(a, b)
    local ta, tb = luatype(a), luatype(b)
    if ta ~= tb then return ta < tb end
    return a < b
end

-- The shares of an array in order, or of a dictionary in the order of its
-- keys, each with its key as its label.
local function share_list(shares)
    local keys = {}
    for k in lua_pairs(shares) do keys[#keys + 1] = k end
    table.sort(keys, key_order)
    local list = {}
    for i, k in lua_ipairs(keys) do list[i] = { label = tostring(k), share = shares[k] } end
    return list
end

local function coordinate(entry, name)
    local fname = 'compose_shared_secret'
    if luatype(entry.share) ~= 'table' then refuse(fname, 'share ' .. entry.label .. ' is not a share') end
    local v = entry.share[name]
    if type(v) ~= 'korrin.big' then
        refuse(fname, 'share ' .. entry.label .. ' has no ' .. name .. ' number')
    end
    return v % R
end

-- The value at zero is the secret: a share there (x a multiple of r) would
-- decide it alone, whatever the other shares say.
local function abscissa(entry)
    local x = coordinate(entry, 'x')
    if x == BIG.new(0) then
        refuse('compose_shared_secret', 'share ' .. entry.label
            .. ' has x = 0 modulo the group order, where the secret itself lies')
    end
    return x
end

-- The quorum the shares state, which must be one and the same; nil when no
-- share states one.
local function stated_quorum(list)
    local fname = 'compose_shared_secret'
    local quorum
    for _, entry in lua_ipairs(list) do
        local q = entry.share.quorum
        if q ~= nil then
            if luatype(q) ~= 'number' or math.tointeger(q) == nil or q < 1 then
                refuse(fname, 'share ' .. entry.label .. ' states an invalid quorum ('
                    .. tostring(q) .. ')')
            end
            if quorum ~= nil and q ~= quorum then
                refuse(fname, 'the shares come from different splits, with quorums '
                    .. decimal(quorum) .. ' and ' .. decimal(q))
            end
            quorum = q
        end
    end
    return quorum
end

-- The shares as points { x, y, label } in order, and the quorum they state.
local function points_of(shares)
    local fname = 'compose_shared_secret'
    if luatype(shares) ~= 'table' then refuse(fname, 'the shares are not a table') end
    local list = share_list(shares)
    if #list == 0 then refuse(fname, 'no shares given') end
    local points = {}
    local seen = {}
    for i, entry in lua_ipairs(list) do
        local x, y = abscissa(entry), coordinate(entry, 'y')
        local key = x:hex()
        if seen[key] then
            refuse(fname, 'shares ' .. seen[key] .. ' and ' .. entry.label .. ' have the same x')
        end
        seen[key] = entry.label
        points[i] = { x = x, y = y, label = entry.label }
    end
    local quorum = stated_quorum(list)
    if quorum ~= nil and #points < quorum then
        refuse(fname, decimal(#points) .. ' shares given, the quorum is ' .. decimal(quorum))
    end
    return points, quorum
end

-- The value at t of the polynomial through the points:
-- Σ y_i · Π_{j≠i} (t - x_j) / (x_i - x_j) mod r.
local function value_at(points, t)
    local value = BIG.new(0)
    for i, p in lua_ipairs(points) do
        local num, den = BIG.new(1), BIG.new(1)
        for j, other in lua_ipairs(points) do
            if j ~= i then
                num = num * (t - other.x)
                den = den * (p.x - other.x)
            end
        end
        value = (value + p.y * BIG.moddiv(num, den, R)) % R
    end
    return value
end

local function labels(points)
    local names = {}
    for i, p in lua_ipairs(points) do names[i] = p.label end
    return table.concat(names, ', ')
end

-- The first quorum shares define the polynomial; every further share must
-- lie on it, or the shares disagree about the secret.
local function defining_points(points, quorum)
    if quorum == nil or #points == quorum then return points end
    local defining = table.move(points, 1, quorum, 1, {})
    for i = quorum + 1, #points do
        local p = points[i]
        if value_at(defining, p.x) ~= p.y then
            refuse('compose_shared_secret', 'share ' .. p.label .. ' does not lie on the'
                .. ' polynomial of shares ' .. labels(defining))
        end
    end
    return defining
end

-- The secret, the polynomial's value at zero. Shares that state their quorum
-- are checked against each other; shares that do not all take part.
function lag.compose_shared_secret(shares)
    local points, quorum = points_of(shares)
    return value_at(defining_points(points, quorum), BIG.new(0))
end

return lag
