-- The canonical serialisation of any value a program can hold: one byte
-- naming the kind of the value, four bytes of big-endian length, then the
-- body. Tables are written whole, every key and value with its own kind and
-- length, the entries of a dictionary ordered by the bytes of their keys, so
-- that two different values never give the same bytes and the same content
-- gives the same bytes whatever the order it was built in.
--
-- Bodies:
--   O byte string, I BIG, P ECP, Q ECP2, F FP12: the value's byte form
--   S text: its bytes
--   N number with an integral value in the 32-bit range: 8 bytes, two's
--     complement (an integral float counts as that integer)
--   R any other number: 8 bytes, IEEE 754 binary64 of its value
--   B boolean: one byte, 01 for true, 00 for false
--   L list (keys exactly 1 to n, and the empty table): the elements in order
--   D dictionary: for each entry, its key then its value, in byte order of
--     the serialised keys; keys are texts or numbers

local canonical = {}

local format, byte, char, pack, gsub = string.format, string.byte, string.char, string.pack,
    string.gsub
local sort = table.sort

-- Two hexadecimal digits for every byte, made on first use: most runs never
-- serialise, and every run loads this module.
local HEX = nil

local function hex_of_text(s)
    if not HEX then
        HEX = {}
        for b = 0, 255 do HEX[char(b)] = format('%02x', b) end
    end
    return (gsub(s, '.', HEX))
end

local function header_hex(tag, length) return format('%02x%08x', byte(tag), length) end

local function scalar_hex(tag, body) return header_hex(tag, #body) .. hex_of_text(body) end

local CLASS_TAGS = {
    ['korrin.octet'] = 'O',
    ['korrin.big'] = 'I',
    ['korrin.ecp'] = 'P',
    ['korrin.ecp2'] = 'Q',
    ['korrin.fp12'] = 'F',
}

-- Every NaN is written as the one quiet NaN 7FF8000000000000.
local CANONICAL_NAN = '\127\248\0\0\0\0\0\0'

local function number_hex(n)
    local whole = math.tointeger(n)
    if whole then return scalar_hex('N', pack('>i8', whole)) end
    if n ~= n then return scalar_hex('R', CANONICAL_NAN) end
    return scalar_hex('R', pack('>d', n))
end

local function fail(message) KOR.assert(false, message) end

-- Keys are written as texts and numbers only: distinct keys of these kinds
-- always serialise differently, so the order of the entries is total.
local function key_hex(key)
    local kind = luatype(key)
    if kind == 'string' then return scalar_hex('S', key) end
    if kind == 'number' then return number_hex(key) end
    fail('Cannot serialize a table key of type: ' .. type(key))
end

-- Joins byte strings pairwise, so that n parts cost n log n copies.
local function join(parts)
    while #parts > 1 do
        local joined = {}
        for i = 1, #parts, 2 do
            local right = parts[i + 1]
            joined[#joined + 1] = right and parts[i] .. right or parts[i]
        end
        parts = joined
    end
    return parts[1]
end

local function total_length(parts)
    local length = 0
    for _, part in ipairs(parts) do length = length + #part end
    return length
end

local function with_header(tag, parts)
    table.insert(parts, 1, OCTET.from_hex(header_hex(tag, total_length(parts))))
    return join(parts)
end

local function is_list(t)
    local count = 0
    for key in lua_pairs(t) do
        if math.type(key) ~= 'integer' or key < 1 then return false end
        count = count + 1
    end
    for i = 1, count do
        if t[i] == nil then return false end
    end
    return true
end

local encode

local function list_parts(t, visiting)
    local parts = {}
    for i = 1, #t do parts[i] = encode(t[i], visiting) end
    return parts
end

local function dictionary_parts(t, visiting)
    local entries = {}
    for key, value in lua_pairs(t) do
        entries[#entries + 1] = { key = key_hex(key), value = value }
    end
    -- Lowercase hexadecimal texts compare as the bytes they stand for.
    sort(entries, function(a, b) return a.key < b.key end)
    local parts = {}
    for _, entry in ipairs(entries) do
        parts[#parts + 1] = OCTET.from_hex(entry.key)
        parts[#parts + 1] = encode(entry.value, visiting)
    end
    return parts
end

local function encode_table(t, visiting)
    if visiting[t] then fail('Cannot serialize a table that contains itself') end
    visiting[t] = true
    local result
    if is_list(t) then
        result = with_header('L', list_parts(t, visiting))
    else
        result = with_header('D', dictionary_parts(t, visiting))
    end
    visiting[t] = nil
    return result
end

local function encode_class(value, tag)
    local bytes = value
    if tag ~= 'O' then bytes = value:octet() end
    if #bytes == 0 then return OCTET.from_hex(header_hex(tag, 0)) end
    return OCTET.from_hex(header_hex(tag, #bytes)) .. bytes
end

encode = function(value, visiting)
    local kind = luatype(value)
    if kind == 'table' then return encode_table(value, visiting) end
    if kind == 'string' then return OCTET.from_hex(scalar_hex('S', value)) end
    if kind == 'number' then return OCTET.from_hex(number_hex(value)) end
    if kind == 'boolean' then return OCTET.from_hex(scalar_hex('B', value and '\1' or '\0')) end
    local tag = CLASS_TAGS[type(value)]
    if not tag then fail('Cannot serialize a value of type: ' .. type(value)) end
    return encode_class(value, tag)
end

-- The serialisation of value as one byte string.
function canonical.serialize(value) return encode(value, {}) end

return canonical
