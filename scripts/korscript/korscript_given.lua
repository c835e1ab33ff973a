-- Given statements: the only way data enters the heap. Each finds a named
-- value in KEYS or DATA, converts it and acknowledges it into ACK.

-- How a raw value is converted; a value its definition cannot read (a
-- table named by a single encoding, a text named as a table) is refused by
-- its name.
local function conversion_of(raw, definition, name)
    local ok, conversion = pcall(guess_conversion, raw, definition)
    if ok then return conversion end
    local cause = string.gsub(tostring(conversion), '^[^\n:]*:%d+: ', '', 1)
    KOR.assert(false, "Cannot import '" .. name .. "': " .. cause)
end

-- A top-level value, KEYS first; TMP.from_data tells where it was found.
local function pick(name, definition)
    local raw = IN.KEYS[name]
    local from_data = raw == nil
    if from_data then raw = IN[name] end
    KOR.assert(raw ~= nil, "Cannot find '" .. name .. "' in KEYS or DATA")
    TMP = conversion_of(raw, definition or name, name)
    TMP.name = name
    TMP.from_data = from_data
    if DEBUG > 1 then KOR:ftrace('pick found ' .. name) end
end

local function entry_of(section, name)
    if luatype(section) ~= 'table' then return nil end
    return section[name]
end

-- A value inside a top-level section, KEYS first.
local function pickin(section, name, definition)
    KOR.assert(section, 'No section specified')
    local raw = entry_of(IN.KEYS[section], name)
    local from_data = raw == nil
    if from_data then raw = entry_of(IN[section], name) end
    KOR.assert(raw ~= nil, "Cannot find '" .. name .. "' inside '" .. section .. "' in KEYS or DATA")
    TMP = conversion_of(raw, definition or name, name)
    TMP.name = name
    TMP.root = section
    TMP.from_data = from_data
    if DEBUG > 1 then KOR:ftrace('pickin found ' .. name .. ' in ' .. section) end
end

local function codec_of(conversion)
    return {
        name = conversion.name,
        luatype = conversion.luatype,
        kortype = conversion.kortype,
        encoding = conversion.encoding,
        root = conversion.root,
    }
end

-- The picked value converted, remembered as read from DATA when it was.
local function converted()
    local value = operate_conversion(TMP)
    if TMP.from_data then KOR.mark_from_data(value) end
    return value
end

-- Converts the picked value and stores it once under name.
local function ack(name)
    KOR.assert(ACK[name] == nil, 'Destination already exists, cannot overwrite: ' .. name)
    ACK[name] = converted()
    KOR.CODEC[name] = codec_of(TMP)
end

-- Stores the picked value in the dictionary ACK[name] under section.
local function keyring_add(name, section)
    KOR.assert(luatype(name) == 'string', 'KOR:table_add arg #1 is not a string')
    KOR.assert(luatype(section) == 'string', 'KOR:table_add arg #2 is not a string')
    local value = converted()
    if ACK[name] == nil then ACK[name] = {} end
    ACK[name][section] = value
    KOR.CODEC[name] = {
        name = TMP.name,
        encoding = TMP.encoding,
        root = TMP.root,
        luatype = 'table',
        kortype = 'dictionary',
    }
end

-- Picked values are not kept between steps.
local function done()
    TMP = {}
    KOR.collect()
end

Given('nothing', function()
    KOR.assert(not DATA and not KEYS, 'Undesired data passed as input')
end)

Given("am ''", function(name) Iam(name) end)

Given("my name is in a '' named ''", function(definition, key)
    pick(key, definition)
    Iam(OCTET.to_string(operate_conversion(TMP)))
end)

Given("have a ''", function(name)
    pick(name)
    ack(name)
    done()
end)

Given("have a '' in ''", function(name, section)
    pickin(section, name)
    ack(name)
    done()
end)

Given("have a '' from ''", function(name, section)
    pickin(section, name)
    keyring_add(name, section)
    done()
end)

Given("have a '' named ''", function(definition, name)
    pick(name, definition)
    ack(name)
    done()
end)

Given("have a '' named '' in ''", function(definition, name, section)
    pickin(section, name, definition)
    ack(name)
    done()
end)

Given("have my ''", function(name)
    KOR.assert(WHO, 'No identity specified, use: Given I am ...')
    pickin(WHO, name)
    ack(name)
    done()
end)

Given("have my '' named ''", function(definition, name)
    pickin(WHO, name, definition)
    ack(name)
    done()
end)

-- Validation runs the conversion, with its checks, and keeps nothing.
Given("the '' is valid", function(name)
    pick(name)
    operate_conversion(TMP)
    done()
end)

Given("my '' is valid", function(name)
    KOR.assert(WHO, 'No identity specified, use: Given I am ...')
    pickin(WHO, name)
    operate_conversion(TMP)
    done()
end)
