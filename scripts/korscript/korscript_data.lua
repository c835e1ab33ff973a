-- Data model of Korscript: how raw input values are converted into the
-- system's values (encodings and schemas), how values are exported back
-- into texts, and the canonical serialisation of values.

-- The native walks over imported and exported tables.
local leaves = require_once('kor_leaves')

-- The canonical serialisation, loaded when a program first serialises.
local canonical_module = nil
local function canonical()
    if not canonical_module then canonical_module = require('korscript_canonical') end
    return canonical_module
end

-- Calls fun with the value alone: tree walkers also pass the key, which
-- conversion functions must not take for a second argument.
local function leafwise(fun)
    return function(value) return fun(value) end
end

function KOR.add_schema(schemas)
    for name, fun in pairs(schemas) do
        KOR.assert(not KOR.schemas[name], 'Add schema denied, already registered schema: ' .. name)
        KOR.assert(name ~= 'whoami', 'Add schema denied, reserved name: ' .. name)
        KOR.schemas[name] = fun
    end
end

local function import_field(value, conversion)
    local kind = type(value)
    if iskor(kind) then
        if conversion then return conversion(value) end
        return value
    end
    if kind == 'string' then
        local decoded = CONF.input.encoding.fun(value)
        if conversion then return conversion(decoded) end
        return decoded
    end
    if kind == 'number' then return value end
    if kind == 'table' then
        local decoded = deepmap(leafwise(CONF.input.encoding.fun), value)
        if conversion then return deepmap(leafwise(conversion), decoded) end
        return decoded
    end
    return nil
end

-- Imports one field of a schema's raw object ("." is the object itself).
function KOR.get(obj, key, conversion)
    KOR.assert(obj, 'KOR.get no object found')
    KOR.assert(luatype(key) == 'string', 'KOR.get key is not a string')
    KOR.assert(not conversion or luatype(conversion) == 'function',
        'KOR.get invalid conversion function')
    local value
    if key == '.' then
        value = obj
    elseif luatype(obj) == 'table' then
        value = obj[key]
    end
    KOR.assert(value, 'Key not found in object conversion: ' .. key)
    local result = import_field(value, conversion)
    KOR.assert(KOR.OK and result, 'KOR.get on invalid key: ' .. key .. ' (' .. type(value) .. ')')
    return result
end

local function encoding_record(name, raw, kind, kortype)
    local enc = input_encoding(name)
    return {
        fun = enc.fun,
        check = enc.check,
        encoding = enc.encoding,
        luatype = kind,
        kortype = kortype,
        raw = raw,
    }
end

-- The kind of a table as a program names it.
local function table_kind(obj)
    local n = 0
    for _ in lua_pairs(obj) do n = n + 1 end
    return (n > 0 and n == #obj) and 'an array' or 'a dictionary'
end

local function table_conversion(obj, definition)
    local parts = strtok(definition, '[^_]+')
    if #parts ~= 2 then
        error('Invalid definition: ' .. tostring(definition) .. ': the value is a table ('
            .. table_kind(obj) .. '), so name its encoding and kind, as in "'
            .. tostring(definition) .. ' ' .. string.sub(table_kind(obj), string.find(table_kind(obj), ' ') + 1)
            .. '" or "string dictionary"', 3)
    end
    if parts[2] ~= 'array' and parts[2] ~= 'dictionary' then
        error('Invalid table type: ' .. definition .. ' (must be array or dictionary)', 3)
    end
    return encoding_record(parts[1], obj, 'table', parts[2])
end

-- Chooses how a raw value is converted: a schema by name first, then an
-- encoding for texts, numbers as they are, tables by encoding and kind.
function guess_conversion(obj, definition)
    local kind = type(obj)
    local schema = definition and KOR.schemas[definition]
    if schema then
        return {
            fun = schema, kortype = 'schema', luatype = kind, raw = obj, encoding = definition,
        }
    end
    if kind == 'string' then
        if not definition then error('Undefined conversion for string object', 2) end
        local kind_word = string.match(definition, '_(%a+)$')
        if kind_word == 'array' or kind_word == 'dictionary' then
            error('Invalid definition: ' .. string.gsub(definition, '_', ' ') .. ' names a table, and the value is a text', 2)
        end
        return encoding_record(definition, obj, 'string', 'element')
    end
    if kind == 'number' then return encoding_record('number', obj, 'number', 'element') end
    if kind == 'table' then return table_conversion(obj, definition) end
    error('Invalid conversion for type ' .. kind .. ': ' .. tostring(definition)
        .. ' (a value is a text, a number or a table)', 2)
end

-- The place of a value: its table's place and its key ("list.3").
local function place(path, key)
    if key == nil then return path end
    return path .. '.' .. tostring(key)
end

local function refuse_text(path, key, record)
    KOR.assert(false, "Cannot import '" .. place(path, key) .. "': it does not read as "
        .. tostring(record.encoding))
end

local function refuse_kind(path, key, kind, record)
    KOR.assert(false, "Cannot import '" .. place(path, key) .. "': it is a " .. kind
        .. ", and a '" .. tostring(record.encoding) .. ' ' .. tostring(record.kortype)
        .. "' holds texts and numbers")
end

-- A text that its encoding's check refuses is refused by its place, before
-- its decoder could turn it into nothing. The place is made only then.
local function check_text(text, path, key, record, check)
    if not check then return end
    local ok, valid = pcall(check, text)
    if not ok or valid == false then refuse_text(path, key, record) end
end

-- The leaves of a table imported with an encoding are texts or numbers;
-- any other leaf is refused by its place in the table and its kind.
local function check_leaves(value, path, record, check)
    for key, leaf in lua_pairs(value) do
        local kind = luatype(leaf)
        if kind == 'table' then
            check_leaves(leaf, place(path, key), record, check)
        elseif kind == 'string' then
            check_text(leaf, path, key, record, check)
        elseif kind ~= 'number' then
            refuse_kind(path, key, kind, record)
        end
    end
end

-- The leaf that the native check refused, refused by its place as the Lua
-- check refuses it.
local function refuse_leaf(kind, keys, path, record)
    for i = 1, #keys - 1 do path = place(path, keys[i]) end
    if kind == 'text' then refuse_text(path, keys[#keys], record) end
    refuse_kind(path, keys[#keys], kind, record)
end

-- A table whose encoding has a native form: one native check of the whole
-- table and one native conversion, with the Lua walk's verdicts, refusals
-- and results. nil when the Lua walk must do it.
local function native_import(record, check)
    local native = leaves.decoding(record)
    if not native then return nil end
    local passed, numbers = leaves.check(record.raw, native.verdict)
    if passed == false then return nil end
    if passed ~= true then refuse_leaf(passed, numbers, tostring(record.name or 'value'), record) end
    -- The recognisers also judge numbers (as their decimal text), as the
    -- Lua walk has them do.
    if numbers and native.checks_numbers then deepmap(leafwise(check), record.raw) end
    return leaves.map(record.raw, native.decoder, native.zero_fun) or nil
end

function operate_conversion(record)
    if not record.fun then error('No conversion operation guessed', 2) end
    if record.kortype == 'schema' then return record.fun(record.raw) end
    local check = luatype(record.check) == 'function' and record.check or nil
    if record.luatype == 'table' then
        local imported = native_import(record, check)
        if imported ~= nil then return imported end
        check_leaves(record.raw, tostring(record.name or 'value'), record, check)
        if check then deepmap(leafwise(check), record.raw) end
        return deepmap(leafwise(record.fun), record.raw)
    end
    if luatype(record.raw) == 'string' then
        check_text(record.raw, tostring(record.name or 'value'), nil, record, check)
    elseif check then
        check(record.raw)
    end
    return record.fun(record.raw)
end

-- Output functions: numbers pass unchanged, anything else becomes a text.
local function outcast(encoder_name)
    return function(value)
        if luatype(value) == 'number' then return value end
        return OCTET[encoder_name](value)
    end
end

outcast_string = outcast('to_string')
outcast_hex = outcast('to_hex')
outcast_base64 = outcast('to_base64')
outcast_url64 = outcast('to_url64')
outcast_base58 = outcast('to_base58')
outcast_bin = outcast('to_bin')
leaves.exporter(outcast_string, 'to_string')
leaves.exporter(outcast_hex, 'to_hex')
leaves.exporter(outcast_base64, 'to_base64')
leaves.exporter(outcast_url64, 'to_url64')
leaves.exporter(outcast_base58, 'to_base58')
leaves.exporter(outcast_bin, 'to_bin')

local function unchanged(value) return value end

local OUTCASTS = {
    string = outcast_string,
    hex = outcast_hex,
    base64 = outcast_base64,
    url64 = outcast_url64,
    base58 = outcast_base58,
    bin = outcast_bin,
    binary = outcast_bin,
    number = unchanged,
}

function guess_outcast(name)
    if name == nil then error('guess_outcast called with nil argument', 2) end
    local fun = OUTCASTS[name]
    if fun then return fun end
    if KOR.schemas[name] then return CONF.output.encoding.fun end
    error('Invalid output conversion: ' .. tostring(name), 2)
end

-- The encoding an ACK entry prints in when the program names none.
function check_codec(name)
    local default = CONF.output.encoding.name
    local codec = KOR.CODEC and KOR.CODEC[name]
    if not codec then
        xxx('Object has no CODEC registration: ' .. tostring(name))
        return default
    end
    if codec.kortype == 'schema' then return default end
    return codec.encoding or default
end

local function export_conversion(format)
    if luatype(format) == 'function' then return format end
    if luatype(format) == 'string' then return output_encoding(format).fun end
    if not (CONF and CONF.output and CONF.output.encoding) then
        error('CONF.output.encoding is not configured', 3)
    end
    return CONF.output.encoding.fun
end

-- A value of the system's classes as a text (a list of texts for a list).
function export_obj(value, format)
    KOR.assert(value, 'export_obj object not found')
    if luatype(value) == 'table' then
        local texts = {}
        for i = 1, #value do texts[i] = export_obj(value[i], format) end
        return texts
    end
    KOR.assert(iskor(type(value)), 'export_arr called on a ' .. type(value))
    local conversion = export_conversion(format)
    KOR.assert(luatype(conversion) == 'function', 'export_arr conversion function not configured')
    return conversion(value)
end

-- The canonical serialisation of a table (see korscript_canonical).
function serialize(tbl)
    assert(luatype(tbl) == 'table', 'Cannot serialize: not a table')
    return canonical().serialize(tbl)
end

-- Any value, table or not, in its injective, kind-tagged canonical form.
function KOR.serialize(value) return canonical().serialize(value) end

-- What a Korscript program signs: the serialisation of the value behind a
-- fixed prefix of ours, which keeps these signatures apart from those the
-- same key makes over raw bytes for other purposes.
KOR.SIGNATURE_DOMAIN = 'korrin-signature-v1:'

function KOR.signed_message(value)
    return OCTET.from_string(KOR.SIGNATURE_DOMAIN) .. KOR.serialize(value)
end

function KOR.to_octet(value)
    local kind = type(value)
    KOR.assert(kind ~= 'table', 'Cannot convert table to octet, use korscript.serialize')
    if kind == 'number' then return OCTET.from_string(tostring(value)) end
    if kind == 'korrin.octet' then return value end
    if iskor(kind) and luatype(value.octet) == 'function' then return value:octet() end
    error('Unknown type, cannot convert to octet', 2)
end
