-- Verify statements: checks on ACK values that compute nothing and end the
-- run when they do not hold, so that a program's output exists only if its
-- checks passed. Equality of values and tables, order of numbers, and the
-- form of e-mail addresses.

local function found(name)
    local value = ACK[name]
    if value == nil then KOR.assert(false, KOR.not_found(name)) end
    return value
end

-- Values of one class are equal by that class's equality (byte strings and
-- points by content, numbers by value); values of different classes never
-- are.
local function same_value(a, b)
    if type(a) ~= type(b) then return false end
    return a == b
end

local function refuse_mixed(table_name, other_name)
    KOR.assert(false, 'Cannot verify equality: ' .. table_name .. ' is a table, ' .. other_name
        .. ' is not')
end

-- Both operands must be present: two absent values are not equal, they
-- are missing. When either is a table, both must be.
local function operands(left, right)
    local a, b = found(left), found(right)
    local ta, tb = luatype(a) == 'table', luatype(b) == 'table'
    if ta and not tb then refuse_mixed(left, right) end
    if tb and not ta then refuse_mixed(right, left) end
    return a, b, ta
end

When("verify '' is equal to ''", function(left, right)
    local a, b, tables = operands(left, right)
    local names = left .. ' == ' .. right
    if tables then
        local equal = KOR.serialize(a) == KOR.serialize(b)
        KOR.assert(equal, 'Verification failed: arrays are not equal: ' .. names)
    else
        KOR.assert(same_value(a, b), 'Verification failed: objects are not equal: ' .. names)
    end
end)

When("verify '' is not equal to ''", function(left, right)
    local a, b, tables = operands(left, right)
    local names = left .. ' == ' .. right
    if tables then
        local differ = CBOR.encode(a) ~= CBOR.encode(b)
        KOR.assert(differ, 'Verification failed: arrays are equal: ' .. names)
    else
        KOR.assert(not same_value(a, b), 'Verification failed: objects are equal: ' .. names)
    end
end)

-- The largest bit length of a byte string read as a number: the interpreter's
-- integers hold 31 bits and a sign, and a wider value would be truncated.
local INTEGER_BITS = 31

-- A value read as a number: byte strings as big-endian integers.
local function numeric(value, missing, invalid)
    KOR.assert(value ~= nil, missing)
    local n = value
    if type(value) == 'korrin.octet' then
        local big = BIG.new(value)
        KOR.assert(big:bits() <= INTEGER_BITS,
            invalid .. type(value) .. ' (does not fit a 32-bit integer)')
        n = big:integer()
    end
    n = tonumber(n)
    KOR.assert(n, invalid .. type(value))
    return n
end

local function compared(left, right)
    local a = numeric(ACK[left], 'numcheck left object not found',
        'Invalid numcheck left argument: ')
    local b = numeric(ACK[right], 'numcheck right object not found',
        'Invalid numerical in right argument: ')
    return a, b
end

local COMPARISONS = {
    { words = 'less than', holds = function(a, b) return a < b end },
    { words = 'less or equal than', holds = function(a, b) return a <= b end },
    { words = 'more than', holds = function(a, b) return a > b end },
    { words = 'more or equal than', holds = function(a, b) return a >= b end },
}

for _, comparison in ipairs(COMPARISONS) do
    When("number '' is " .. comparison.words .. " ''", function(left, right)
        local a, b = compared(left, right)
        local failed = 'Failed comparison: ' .. tostring(a) .. ' is not ' .. comparison.words
            .. ' ' .. tostring(b)
        KOR.assert(comparison.holds(a, b), failed)
    end)
end

-- The checks of an address in the order that decides its message; each
-- receives the parts of the text and returns true when the text passes.
local EMAIL_CHECKS = {
    { 'Local name must be less than 64 characters', function(p) return #p.localpart <= 64 end },
    { 'Domain must be less than 253 characters', function(p) return #p.domain <= 253 end },
    { 'Invalid @ symbol usage', function(p) return not p.at or p.at < 64 end },
    {
        'first character in domainPart is a dot',
        function(p) return string.sub(p.domain, 1, 1) ~= '.' end,
    },
    {
        'Invalid usage of quotes',
        function(p) return not string.find(p.localpart, '"', 2, true) end,
    },
    {
        'Invalid @ symbol usage in local part',
        function(p)
            local quoted = string.find(p.localpart, '"', 1, true)
            return quoted or not string.find(p.localpart, '@', 1, true)
        end,
    },
    { 'No TLD found in domain', function(p) return string.find(p.domain, '.', 1, true) end },
    {
        'Too many periods in domain',
        function(p) return not string.find(p.domain, '..', 1, true) end,
    },
    {
        'Too many periods in local part',
        function(p) return not string.find(p.localpart, '..', 1, true) end,
    },
    { 'Email pattern test failed', function(p) return p.at ~= nil end },
}

-- The parts around the last @; without an @ both parts are the whole text.
local function email_parts(text)
    local at = nil
    for i = #text, 1, -1 do
        if string.byte(text, i) == 64 then
            at = i
            break
        end
    end
    if not at then return { at = nil, localpart = text, domain = text } end
    return { at = at, localpart = string.sub(text, 1, at - 1), domain = string.sub(text, at + 1) }
end

-- Nil for a valid address, else the message of the first failing check. An
-- empty text or one ending in @ has no domain part to check at all.
local function email_error(text)
    if text == '' then return 'Email address is empty' end
    if string.sub(text, -1) == '@' then return 'No domain part after @' end
    local parts = email_parts(text)
    for _, check in ipairs(EMAIL_CHECKS) do
        if not check[2](parts) then return check[1] end
    end
    return nil
end

When("verify '' is a email", function(name)
    local text = OCTET.to_string(found(name))
    local problem = email_error(text)
    KOR.assert(problem == nil, problem)
end)

-- The elements of a list in position order, of a dictionary by sorted key.
local function addresses(container)
    if #container > 0 then return lua_ipairs(container) end
    return sort_pairs(container)
end

When("verify '' contains a list of emails", function(name)
    local container = found(name)
    KOR.assert(luatype(container) == 'table', 'Object is not a container: ' .. name)
    for _, value in addresses(container) do
        local text = OCTET.to_string(value)
        local problem = email_error(text)
        KOR.assert(problem == nil, tostring(problem) .. ' on email: ' .. text)
    end
end)
