-- Plain CBOR codec (RFC 7049): encoder and decoder for script values.
--
-- Encoding always uses the shortest length forms and writes map entries in the canonical
-- order of their encoded keys (shorter first, then byte order), so equal data gives equal
-- bytes. Texts are written as byte strings. Decoding reads definite and indefinite lengths,
-- half, single and double floats, simple and tagged values. Both run natively (the module
-- cbor_codec); simple and tagged values and the encoders of metatables live here.

local luatype = luatype or type
local mtype = math.type
local byte, char, sub, format = string.byte, string.char, string.sub, string.format
local pack, unpack = string.pack, string.unpack
local concat, sort = table.concat, table.sort

local codec = require('cbor_codec')

local cbor = {}

---------------------------------------------------------------------------------------------
-- Simple and tagged values
---------------------------------------------------------------------------------------------

local simple_mt = {}
local tagged_mt = {}

local function integer_text(n)
    if mtype(n) == "integer" then return format("%d", n) end
    return format("%.0f", n)
end

-- The initial byte and following bytes of an item of major type `major` carrying n.
local function make_head(major, n)
    local base = major << 5
    if n < 24 then
        return char(base + n)
    elseif n < 256 then
        return char(base + 24, n)
    elseif n < 65536 then
        return char(base + 25, n >> 8, n & 255)
    elseif mtype(n) == "integer" then
        return char(base + 26) .. pack(">I4", n)
    elseif n < 4294967296.0 then
        return char(base + 26, n // 16777216 % 256, n // 65536 % 256, n // 256 % 256, n % 256)
    end
    local bytes = {}
    for i = 8, 1, -1 do
        bytes[i] = math.tointeger(n % 256)
        n = n // 256
    end
    return char(base + 27, table.unpack(bytes))
end

-- Heads of small arguments are made once, on first use.
local small_heads = {}
local function head(major, n)
    if n < 256 and mtype(n) == "integer" then
        local key = (major << 8) | n
        local bytes = small_heads[key]
        if not bytes then
            bytes = make_head(major, n)
            small_heads[key] = bytes
        end
        return bytes
    end
    return make_head(major, n)
end

local function simple_bytes(value)
    if value < 24 then return char(0xE0 + value) end
    return char(0xF8, value)
end

function simple_mt.__tostring(s) return s.name or format("simple(%d)", s.value) end
function simple_mt.__tocbor(s) return s.cbor or simple_bytes(s.value) end

local function new_simple(value, name, bytes)
    return setmetatable({ value = value, name = name, cbor = bytes }, simple_mt)
end

function cbor.simple(value, name, bytes)
    if mtype(value) ~= "integer" or value < 0 or value > 255 then
        error("bad argument #1 to 'simple' (integer in range 0..255 expected)", 2)
    end
    return new_simple(value, name, bytes)
end

local function new_tagged(tag, value)
    return setmetatable({ tag = tag, value = value }, tagged_mt)
end

function cbor.tagged(tag, value)
    if mtype(tag) ~= "integer" or tag < 0 then
        error("bad argument #1 to 'tagged' (positive integer expected)", 2)
    end
    return new_tagged(tag, value)
end

-- The decimal text of a big-endian unsigned integer of any width.
local function decimal_of_bytes(bytes)
    local b, digits = { byte(bytes, 1, -1) }, {}
    repeat
        local remainder, nonzero = 0, false
        for i = 1, #b do
            local current = remainder * 256 + b[i]
            b[i] = current // 10
            remainder = current % 10
            nonzero = nonzero or b[i] ~= 0
        end
        digits[#digits + 1] = remainder
    until not nonzero
    return string.reverse(concat(digits))
end

-- A decoded tag beyond the interpreter's integers keeps its exact head bytes, so that it
-- encodes and prints as it was read, as long as the script leaves its tag alone.
local function exact_head(t)
    if t.wide and rawequal(t.tag, t.wide_tag) then return t.wide end
    return nil
end

function tagged_mt.__tostring(t)
    local wide = exact_head(t)
    local text = wide and decimal_of_bytes(sub(wide, 2)) or integer_text(t.tag)
    return text .. "(" .. tostring(t.value) .. ")"
end

cbor.null = new_simple(22, "null")
cbor.undefined = new_simple(23, "undefined")
cbor.break_marker = new_simple(31, "break", "\255")

---------------------------------------------------------------------------------------------
-- Encoding
---------------------------------------------------------------------------------------------

-- The encoder of a value's metatable: the options' replacement first, then __tocbor.
local function custom_encoder(v, options)
    local mt = getmetatable(v)
    if mt == nil then return nil end
    local custom = options and options[mt]
    if custom then return custom end
    if luatype(mt) == "table" then return mt.__tocbor end
    return nil
end

-- What the native encoder asks of a value with a metatable: its bytes, or nothing.
local function custom_for(options)
    return function(v)
        local custom = custom_encoder(v, options)
        if custom then return custom(v, options) end
        return nil
    end
end
local default_custom = custom_for(nil)
local function custom_of(options)
    if options == nil then return default_custom end
    return custom_for(options)
end

local function encoded(v, options) return codec.encode(v, custom_of(options)) end

function tagged_mt.__tocbor(t, options)
    return (exact_head(t) or head(6, t.tag)) .. encoded(t.value, options)
end

local function check_encode_options(options)
    if options ~= nil and luatype(options) ~= "table" then
        error(format("bad argument #2 to 'encode' (table expected, got %s)", type(options)), 3)
    end
end

function cbor.raw_encode(value, options)
    check_encode_options(options)
    return encoded(value, options)
end

-- As raw_encode; convert(value, top_key) replaces a userdata value found under the
-- top-level key top_key (nil: keep it).
function cbor.encode_with(value, convert, options)
    check_encode_options(options)
    return codec.encode(value, custom_of(options), convert)
end

-- Per-type encoders, each a function of a value (and options) returning its bytes; the
-- table encoders below may serve as a metatable's __tocbor.
local type_encoders = {}
for _, kind in ipairs({ "number", "string", "boolean", "nil", "table", "userdata", "function" }) do
    type_encoders[kind] = encoded
end

function type_encoders.bytestring(s) return head(2, #s) .. s end
function type_encoders.utf8string(s) return head(3, #s) .. s end
function type_encoders.array(t, options) return codec.encode(t, custom_of(options), nil, "array") end
function type_encoders.map(t, options) return codec.encode(t, custom_of(options), nil, "map") end
type_encoders.dict = type_encoders.map

-- Entries in the order the array part names the keys, or else by sorted keys.
function type_encoders.ordered_map(t, options)
    local keys, count = {}, #t
    if count > 0 then
        for i = 1, count do
            keys[i] = t[i]
        end
    else
        for k in pairs(t) do
            count = count + 1
            keys[count] = k
        end
        sort(keys)
    end
    local parts = { head(5, count) }
    for i = 1, count do
        local k = keys[i]
        parts[2 * i] = encoded(k, options)
        parts[2 * i + 1] = encoded(t[k], options)
    end
    return concat(parts, "", 1, 2 * count + 1)
end

cbor.type_encoders = type_encoders

---------------------------------------------------------------------------------------------
-- Decoding
---------------------------------------------------------------------------------------------

-- The shortest head of major type 6 for the argument bytes (4 or 8 of them).
local function wide_tag_head(argument)
    if #argument == 8 and sub(argument, 1, 4) == "\0\0\0\0" then argument = sub(argument, 5) end
    return char(#argument == 8 and 0xDB or 0xDA) .. argument
end

cbor.tagged_decoders = {}

-- The values and makers the native decoder needs from this module, for one call: simple
-- decodes unknown simple values, tags are the tag decoders of the call (its options).
local function decode_helpers(simple, tags)
    return {
        null = cbor.null,
        undefined = cbor.undefined,
        break_marker = cbor.break_marker,
        simple = function(value)
            if simple then return simple(value) end
            return new_simple(value)
        end,
        tagged = function(tag, wide, value)
            local decoder = (tags and tags[tag]) or cbor.tagged_decoders[tag]
            if decoder then return decoder(value) end
            local tagged = new_tagged(tag, value)
            if wide then tagged.wide, tagged.wide_tag = wide_tag_head(wide), tag end
            return tagged
        end,
    }
end
local default_helpers = decode_helpers(nil, nil)

function cbor.raw_decode(text, options)
    if luatype(text) ~= "string" then
        error(format("bad argument #1 to 'decode' (string expected, got %s)", type(text)), 2)
    end
    local kind = luatype(options)
    if kind == "nil" then return codec.decode(text, default_helpers) end
    if kind == "function" then return codec.decode(text, default_helpers, options) end
    if kind == "table" then
        return codec.decode(text, decode_helpers(options.simple, options), options.more)
    end
    local message = "bad argument #2 to 'decode' (function or table expected, got %s)"
    error(format(message, type(options)), 2)
end

cbor.MAX_DEPTH = codec.MAX_DEPTH

return cbor
