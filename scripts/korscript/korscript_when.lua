-- Base When statements: create, rename, copy, split and combine values in
-- ACK, and plain arithmetic on numbers. Nothing here reads the inputs, and
-- nothing that creates a value overwrites an existing one.

local function refuse_overwrite(name)
    KOR.assert(ACK[name] == nil, 'Cannot overwrite existing value: ' .. name)
end

local function element_codec(name, encoding, kind)
    return { name = name, encoding = encoding, luatype = kind, kortype = 'element' }
end

-- A byte string holding every byte of a text, zero bytes included.
local function octet_of_bytes(text)
    local hex = string.gsub(text, '.', function(c)
        return string.format('%02x', string.byte(c))
    end)
    return OCTET.from_hex(hex)
end

-- The digits of the largest magnitudes a 32-bit integer holds in radix, for positive and
-- negative values; lower-case letters for digits above 9, as the interpreter reads them.
local function limit_digits(radix, negative)
    local v, digits = negative and math.mininteger or math.maxinteger, {}
    repeat
        local d = negative and -(v % -radix) or v % radix
        table.insert(digits, 1, string.sub('0123456789abcdefghijklmnopqrstuvwxyz', d + 1, d + 1))
        v = negative and (v + d) // radix or v // radix
    until v == 0
    return table.concat(digits)
end

-- The text as an integer in radix, as the interpreter reads it, or nil when it is none;
-- a text whose value does not fit the 32-bit integer fails instead of wrapping around.
local function bounded_integer(text, radix)
    local value = tonumber(text, radix)
    if not value then return nil end
    radix = math.tointeger(radix)
    -- The interpreter allows a sign, plus or minus, before the digits.
    local sign, digits = string.match(string.lower(text), '^%s*([%-+]?)0*(%w*)%s*$')
    if not digits then return nil end
    local limit = limit_digits(radix, sign == '-')
    KOR.assert(#digits < #limit or (#digits == #limit and digits <= limit),
               'Number does not fit a 32-bit integer: ' .. text)
    return value
end

When("append '' to ''", function(source, dest)
    KOR.assert(ACK[source] ~= nil, 'Cannot append a non existing variable: ' .. source)
    KOR.assert(ACK[dest] ~= nil, 'Cannot append to non existing destination: ' .. dest)
    ACK[dest] = OCTET.concat(ACK[dest], ACK[source])
end)

When("create the ''", function(name)
    refuse_overwrite(name)
    ACK[name] = {}
    local codec = guess_conversion(ACK[name], name)
    codec.name = name
    KOR.CODEC[name] = codec
end)

When("write string '' in ''", function(text, destination)
    refuse_overwrite(destination)
    ACK[destination] = OCTET.from_string(text)
    KOR.CODEC[destination] = element_codec(destination, 'string', 'string')
end)

When("write number '' in ''", function(text, destination)
    refuse_overwrite(destination)
    ACK[destination] = bounded_integer(text, 10)
    KOR.CODEC[destination] = element_codec(destination, 'number', 'number')
end)

When("set '' to '' as ''", function(destination, text, encoding)
    refuse_overwrite(destination)
    local enc = input_encoding(encoding)
    enc.check(text)
    ACK[destination] = enc.fun(text)
    KOR.CODEC[destination] = element_codec(destination, encoding, 'string')
end)

When("create the cbor of ''", function(source)
    if ACK[source] == nil then KOR.assert(false, KOR.not_found(source)) end
    refuse_overwrite('cbor')
    ACK.cbor = octet_of_bytes(CBOR.encode(ACK[source]))
end)

When("create the json of ''", function(source)
    if ACK[source] == nil then KOR.assert(false, KOR.not_found(source)) end
    refuse_overwrite('json')
    ACK.json = OCTET.from_string(JSON.encode(ACK[source]))
end)

When("set '' to '' base ''", function(destination, text, base)
    refuse_overwrite(destination)
    local radix = tonumber(base)
    KOR.assert(radix, 'Invalid numerical conversion for base: ' .. base)
    local value = bounded_integer(text, radix)
    KOR.assert(value, 'Invalid numerical conversion for value: ' .. text)
    ACK[destination] = value
    KOR.CODEC[destination] = element_codec(destination, 'number', 'number')
end)

When("rename the '' to ''", function(old, new)
    if ACK[old] == nil then KOR.assert(false, KOR.not_found(old)) end
    if old == new then return end
    ACK[new] = ACK[old]
    ACK[old] = nil
    KOR.CODEC[new] = KOR.CODEC[old]
    KOR.CODEC[old] = nil
end)

When("copy the '' to ''", function(old, new)
    if ACK[old] == nil then KOR.assert(false, KOR.not_found(old)) end
    ACK[new] = deepcopy(ACK[old])
    KOR.CODEC[new] = deepcopy(KOR.CODEC[old])
end)

-- Cuts ACK[source] after count bytes; the fixed name receives one part and
-- the source keeps the other.
local function split(count, source, fixed_name, fixed_takes_first)
    local at = tonumber(count)
    KOR.assert(at, 'Invalid number arg #1: ' .. type(count))
    KOR.assert(ACK[source] ~= nil, 'Element not found: ' .. source)
    refuse_overwrite(fixed_name)
    local first, rest = OCTET.chop(ACK[source], at)
    if fixed_takes_first then
        ACK[fixed_name], ACK[source] = first, rest
    else
        ACK[fixed_name], ACK[source] = rest, first
    end
    KOR.CODEC[fixed_name] = KOR.CODEC[source]
end

When("split the rightmost '' bytes of ''", function(count, source)
    split(count, source, 'rightmost', false)
end)

When("split the leftmost '' bytes of ''", function(count, source)
    split(count, source, 'leftmost', true)
end)

local function as_number(value, name)
    local n = value ~= nil and tonumber(value) or nil
    KOR.assert(n, 'Invalid number in element: ' .. name)
    return n
end

-- An operand of the sum: a number, or the sum of a number array.
local function summand(name)
    local codec = KOR.CODEC[name]
    local value = ACK[name]
    if not (codec and codec.kortype == 'array') then return as_number(value, name) end
    KOR.assert(luatype(value) == 'table', 'Invalid number in element: ' .. name)
    local sum = 0
    for i = 1, #value do sum = sum + as_number(value[i], name) end
    return sum
end

local function store_result(value)
    refuse_overwrite('result')
    ACK.result = value
    KOR.CODEC.result = { encoding = 'number', luatype = 'number', kortype = 'element' }
end

When("create the result of '' + ''", function(left, right)
    local a, b = summand(left), summand(right)
    store_result(a + b)
end)

local OPERATIONS = {
    ['-'] = function(a, b) return a - b end,
    ['*'] = function(a, b) return a * b end,
    ['/'] = function(a, b) return a / b end,
    ['%'] = function(a, b) return a % b end,
}

for symbol, operation in pairs(OPERATIONS) do
    When("create the result of '' " .. symbol .. " ''", function(left, right)
        local a, b = as_number(ACK[left], left), as_number(ACK[right], right)
        store_result(operation(a, b))
    end)
end
