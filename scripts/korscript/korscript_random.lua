-- Random statements: random byte strings, lists of random values, random
-- permutations and picks, and the sum of a list. Every random value comes
-- from the run's generator, so a seeded run repeats them exactly.

local support = require_once('korscript_statement_support')
local found, refuse_overwrite = support.found, support.refuse_overwrite
local list_length, bytes_for_bits = support.list_length, support.bytes_for_bits

local function output_encoding_name() return CONF.output.encoding.name end

When("create the random ''", function(name)
    KOR.assert(ACK[name] == nil, 'Cannot overwrite existing value: ' .. name)
    support.store(name, OCTET.random(32))
end)

-- Draws positions from the remaining elements until one is left; the
-- source list is consumed.
local function permutation(list)
    local result = {}
    for i = #list, 2, -1 do
        local r = (random_int16() % i) + 1
        table.insert(result, table.remove(list, r))
    end
    table.insert(result, list[1])
    return result
end

When("randomize the '' array", function(name)
    local list = found(name)
    KOR.assert(list_length(list) > 0, 'Randomized object is not an array')
    ACK[name] = permutation(list)
end)

-- Fills ACK.array with count values made by draw; count is read by the
-- loop itself, so a count that is not a number is the loop's error.
local function random_array(count, draw, encoding)
    refuse_overwrite('array')
    local array = {}
    for i = 1, count do array[i] = draw() end
    ACK.array = array
    KOR.CODEC.array = { encoding = encoding, luatype = 'table', kortype = 'array' }
end

local function random_octets(bytes)
    return function() return OCTET.random(bytes) end
end

When("create the array of '' random objects", function(count)
    random_array(count, random_octets(64), output_encoding_name())
end)

When("create the array of '' random objects of '' bits", function(count, bits)
    local bytes = bytes_for_bits(bits)
    KOR.assert(bytes, 'Invalid number of bits: ' .. bits)
    random_array(count, random_octets(bytes), output_encoding_name())
end)

When("create the array of '' random numbers", function(count)
    random_array(count, random_int16, 'number')
end)

When("create the array of '' random numbers modulo ''", function(count, modulus)
    local m = tonumber(modulus)
    KOR.assert(m and m ~= 0, 'Invalid modulus: ' .. modulus)
    local function draw() return math.floor(random_int16() % m) end
    random_array(count, draw, 'number')
end)

-- The starting value of a sum, by the kind of the first element: points
-- start from their group's generator, so it is part of every point sum.
local SUM_START = {
    number = function() return 0 end,
    ['korrin.big'] = function() return BIG.new(0) end,
    ['korrin.ecp'] = function() return ECP.generator() end,
    ['korrin.ecp2'] = function() return ECP2.generator() end,
}

local function aggregation_codec(kind)
    if kind == 'number' then
        return { encoding = 'number', luatype = 'number', kortype = 'element' }
    end
    return { encoding = output_encoding_name(), luatype = 'string', kortype = 'element' }
end

When("create the aggregation of array ''", function(name)
    refuse_overwrite('aggregation')
    local list = found(name)
    local codec = KOR.CODEC[name]
    local is_array = codec and codec.kortype == 'array' and list_length(list) > 0
    KOR.assert(is_array, 'Object is not an array: ' .. name)
    local kind = type(list[1])
    local start = SUM_START[kind]
    KOR.assert(start, 'Unknown aggregation for type: ' .. kind)
    local sum = start()
    for i = 1, #list do sum = sum + list[i] end
    ACK.aggregation = sum
    KOR.CODEC.aggregation = aggregation_codec(kind)
end)

When("pick the random object in ''", function(name)
    local list = found(name)
    local n = list_length(list)
    KOR.assert(n > 0, 'Object is not an array: ' .. name)
    ACK.random_object = list[(random_int16() % n) + 1]
    KOR.CODEC.random_object = {
        name = 'random object',
        luatype = 'string',
        encoding = check_codec(name),
        kortype = 'element',
    }
end)
