-- List statements: remove elements or keys from containers, make a new
-- list, copy an element out, insert a value into a container, and check
-- whether a value is in a container. The kind of a container is the
-- kortype of its codec record.

local support = require_once('korscript_statement_support')
local same_value, list_length = support.same_value, support.list_length

local function kind_of(name)
    local codec = KOR.CODEC[name]
    return codec and codec.kortype
end

local function checked_container(name)
    local container = ACK[name]
    KOR.assert(container ~= nil, 'Invalid container, not found: ' .. name)
    KOR.assert(luatype(container) == 'table', 'Invalid container, not a table: ' .. name)
    local codec = KOR.CODEC[name]
    if codec then
        local kind = tostring(codec.kortype)
        KOR.assert(codec.kortype ~= 'element', 'Invalid container: ' .. name .. ' is a ' .. kind)
    else
        xxx('Object has no CODEC registration: ' .. name)
    end
    return container
end

-- Removes every element equal to the value; the container becomes a new
-- list of the others, in order.
local function remove_element(element, name, container)
    local kind = kind_of(name)
    local refused = 'Element ' .. element .. ' found and target ' .. name .. ' is not an array'
    KOR.assert(kind == nil or kind == 'array', refused)
    local value = ACK[element]
    local kept = {}
    for i = 1, #container do
        if not same_value(container[i], value) then kept[#kept + 1] = container[i] end
    end
    KOR.assert(#kept < #container, 'Element to be removed not found in array')
    ACK[name] = kept
end

local function remove_key(key, name, container)
    local kind = kind_of(name)
    local keyed = kind == nil or kind == 'dictionary' or kind == 'schema'
    local refused = 'Element ' .. key .. ' not found and target ' .. name .. ' is not a dictionary'
    KOR.assert(keyed, refused)
    KOR.assert(container[key] ~= nil, 'Key not found: ' .. key .. ' in dictionary ' .. name)
    container[key] = nil
end

-- The argument is a value when ACK holds it, otherwise a key.
local function remove(element, name)
    local container = checked_container(name)
    if ACK[element] ~= nil then
        remove_element(element, name, container)
    else
        remove_key(element, name, container)
    end
end

When("remove '' from ''", remove)
When("remove the '' from ''", remove)

When('create the new array', function()
    support.store_empty('new_array', 'new array', 'array')
end)

When("create the copy of element '' in array ''", function(position, name)
    local list = ACK[name]
    KOR.assert(list ~= nil, 'No array found in: ' .. name)
    KOR.assert(list_length(list) > 0, 'Not an array: ' .. name)
    local at = tonumber(position)
    KOR.assert(at, 'Argument is not a position number: ' .. position)
    local element = list[at]
    KOR.assert(element ~= nil, 'No element found in: ' .. name .. '[' .. position .. ']')
    ACK.copy = element
    local codec = KOR.CODEC[name]
    KOR.CODEC.copy = { encoding = codec and codec.encoding, kortype = 'element' }
end)

local INSERTIONS = {
    array = function(destination, _, value) table.insert(destination, value) end,
    dictionary = function(destination, key, value) destination[key] = value end,
    schema = function(destination, key, value) destination[key] = value end,
}

-- Moves ACK[element] into a container, with its codec record.
When("insert '' in ''", function(element, name)
    local destination = ACK[name]
    KOR.assert(destination ~= nil, 'Invalid destination, not found: ' .. name)
    KOR.assert(luatype(destination) == 'table', 'Invalid destination, not a table: ' .. name)
    local codec = KOR.CODEC[name]
    local container = codec and codec.kortype ~= 'element'
    KOR.assert(container, 'Invalid destination, not a container: ' .. name)
    local value = ACK[element]
    KOR.assert(value ~= nil, 'Invalid insertion, object not found: ' .. element)
    local insert = INSERTIONS[codec.kortype]
    KOR.assert(insert, 'Invalid destination type: ' .. tostring(codec.kortype))
    insert(destination, element, value)
    codec[element] = KOR.CODEC[element]
    ACK[element] = nil
    KOR.CODEC[element] = nil
end)

-- The members a value is looked for among: the elements of a list, the
-- keys of a dictionary as byte strings.
local function list_members(container) return container end

local function key_members(container)
    local keys = {}
    for key in lua_pairs(container) do keys[#keys + 1] = OCTET.from_string(tostring(key)) end
    return keys
end

local MEMBERS = { array = list_members, dictionary = key_members }

local function contains(element, name)
    local value = ACK[element]
    KOR.assert(value ~= nil, 'Element not found: ' .. element)
    local container = ACK[name]
    KOR.assert(container ~= nil, 'Array not found: ' .. name)
    local codec = KOR.CODEC[name]
    KOR.assert(codec, 'Invalid container type: ' .. name .. ' has no codec record')
    local kind = tostring(codec.kortype)
    local members = luatype(container) == 'table' and MEMBERS[codec.kortype]
    KOR.assert(members, 'Invalid container type: ' .. name .. ' is ' .. kind)
    for _, member in lua_ipairs(members(container)) do
        if same_value(member, value) then return true end
    end
    return false
end

When("the '' is not found in ''", function(element, name)
    local inside = contains(element, name)
    KOR.assert(not inside, "Element '" .. element .. "' is contained inside: " .. name)
end)

When("the '' is found in ''", function(element, name)
    local inside = contains(element, name)
    KOR.assert(inside, "The content of element '" .. element .. "' is not found inside: " .. name)
end)
