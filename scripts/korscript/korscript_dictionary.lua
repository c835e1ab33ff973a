-- Dictionary statements: reductions over a collection of dictionaries (the
-- largest, smallest or summed value of a field, optionally only where a
-- condition holds), finding the values of a field where another field has a
-- given value, and copying a field out of one dictionary.

local support = require_once('korscript_statement_support')
local refuse_overwrite, same_value = support.refuse_overwrite, support.same_value

local function container_encoding(name)
    local codec = KOR.CODEC[name]
    return codec and codec.encoding
end

local function found_collection(name)
    local container = ACK[name]
    KOR.assert(luatype(container) == 'table', 'No dictionaries found in: ' .. name)
    return container
end

local function reference_value(name)
    local value = ACK[name]
    KOR.assert(value ~= nil, 'Right side term of comparison not found: ' .. name)
    return value
end

-- Keys in a fixed order, numbers before texts, so that a run visits the
-- dictionaries the same way every time.
local function key_order(a, b)
    local ta, tb = luatype(a), luatype(b)
    if ta ~= tb then return ta < tb end
    if ta == 'number' or ta == 'string' then return a < b end
    return tostring(a) < tostring(b)
end

local function ordered_keys(t)
    local keys = {}
    for key in lua_pairs(t) do keys[#keys + 1] = key end
    table.sort(keys, key_order)
    return keys
end

-- Hands the field of every selected dictionary to reduce, in key order.
local function reduce(container, field, selected, reduce_value)
    for _, key in ipairs(ordered_keys(container)) do
        local dictionary = container[key]
        if luatype(dictionary) == 'table' and selected(dictionary) then
            local value = dictionary[field]
            if value ~= nil then reduce_value(value) end
        end
    end
end

local function every() return true end

local function result_codec(shown, container)
    return { name = shown, encoding = container_encoding(container), kortype = 'element' }
end

When('create the new dictionary', function()
    support.store_empty('new_dictionary', 'new dictionary', 'dictionary')
end)

When("find the max value '' for dictionaries in ''", function(field, name)
    local container = found_collection(name)
    refuse_overwrite('max_value', 'max value')
    local max = 0
    reduce(container, field, every, function(v)
        if v > max then max = v end
    end)
    ACK.max_value = max
    KOR.CODEC.max_value = result_codec('max value', name)
end)

-- The smallest value starts from the first dictionary that holds the
-- field; without any such dictionary nothing is stored.
When("find the min value '' for dictionaries in ''", function(field, name)
    local container = found_collection(name)
    refuse_overwrite('min_value', 'min value')
    local min = nil
    reduce(container, field, every, function(v)
        if min == nil or v < min then min = v end
    end)
    if min == nil then return end
    ACK.min_value = min
    KOR.CODEC.min_value = result_codec('min value', name)
end)

local function sum_of(container, field, selected)
    local sum = 0
    reduce(container, field, selected, function(v) sum = sum + v end)
    return sum
end

When("create the sum value '' for dictionaries in ''", function(field, name)
    local container = found_collection(name)
    refuse_overwrite('sum_value', 'sum value')
    ACK.sum_value = sum_of(container, field, every)
    local codec = result_codec('sum value', name)
    codec.luatype = 'number'
    KOR.CODEC.sum_value = codec
end)

When("create the sum value '' for dictionaries in '' where '' > ''",
    function(field, name, condition, reference)
        local container = found_collection(name)
        local limit = reference_value(reference)
        refuse_overwrite('sum_value', 'sum value')
        local function above(dictionary)
            local value = dictionary[condition]
            return value ~= nil and value > limit
        end
        ACK.sum_value = sum_of(container, field, above)
        KOR.CODEC.sum_value = result_codec('sum value', name)
    end)

-- One match is stored as the value itself; none or several as a list.
When("find the '' for dictionaries in '' where '' = ''",
    function(field, name, condition, reference)
        local container = found_collection(name)
        local wanted = reference_value(reference)
        refuse_overwrite(field, field)
        local function matches(dictionary)
            local value = dictionary[condition]
            return value ~= nil and same_value(value, wanted)
        end
        local values = {}
        reduce(container, field, matches, function(v) values[#values + 1] = v end)
        local codec = result_codec(field, name)
        if #values == 1 then
            ACK[field] = values[1]
        else
            ACK[field] = values
            codec.luatype = 'table'
            codec.kortype = 'array'
        end
        KOR.CODEC[field] = codec
    end)

When("create the copy of '' from dictionary ''", function(field, name)
    local dictionary = ACK[name]
    KOR.assert(luatype(dictionary) == 'table', 'No dictionary found in: ' .. name)
    local value = dictionary[field]
    KOR.assert(value ~= nil, 'No element found in: ' .. name .. '.' .. field)
    ACK.copy = deepcopy(value)
    KOR.CODEC.copy = { name = field, encoding = container_encoding(name), kortype = 'element' }
end)
