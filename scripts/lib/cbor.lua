-- Plain CBOR codec (RFC 7049): encoder and decoder for script values.
--
-- Encoding always uses the shortest length forms and writes map entries in the canonical
-- order of their encoded keys (shorter first, then byte order), so equal data gives equal
-- bytes. Texts are written as byte strings. Decoding reads definite and indefinite lengths,
-- half, single and double floats, simple and tagged values.

local luatype = luatype or type
local mtype = math.type
local byte, char, sub, format = string.byte, string.char, string.sub, string.format
local pack, unpack = string.pack, string.unpack
local concat, sort = table.concat, table.sort

local cbor = {}

-- Deeper documents are refused with a clear error instead of exhausting the stack.
local MAX_DEPTH = 1000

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

local NAN_BYTES = "\251\127\248\0\0\0\0\0\0"

local function number_bytes(v)
    if mtype(v) == "integer" then
        if v >= 0 then return head(0, v) end
        return head(1, -1 - v)
    end
    if v ~= v then return NAN_BYTES end
    return "\251" .. pack(">d", v)
end

-- The address text of a function: the second word of its text form.
local function function_address(f)
    return string.match(tostring(f), "^%S+%s+(%S+)") or tostring(f)
end

-- The encoder of a value's metatable: the options' replacement first, then __tocbor.
local function custom_encoder(v, options)
    local mt = getmetatable(v)
    if mt == nil then return nil end
    local custom = options and options[mt]
    if custom then return custom end
    if luatype(mt) == "table" then return mt.__tocbor end
    return nil
end

-- Encoder state: the tables on the current path, the options, the encoded string keys met
-- so far, and an optional converter of userdata values, called with the value and the
-- top-level key it sits under.
local function new_state(options, convert)
    return { path = {}, options = options, keys = {}, convert = convert, depth = 0 }
end

local append_value

local function encoded(v, options)
    local buf = {}
    local n = append_value(v, buf, 0, new_state(options))
    return concat(buf, "", 1, n)
end

local function encoded_key(k, st)
    if luatype(k) ~= "string" then return encoded(k, st.options) end
    local bytes = st.keys[k]
    if not bytes then
        bytes = head(2, #k) .. k
        st.keys[k] = bytes
    end
    return bytes
end

-- Whether the keys of t are exactly 1 .. count, and count.
local function array_length(t)
    local count, largest = 0, 0
    for k in pairs(t) do
        if mtype(k) ~= "integer" or k < 1 then return nil end
        count = count + 1
        if k > largest then largest = k end
    end
    if largest ~= count then return nil end
    return count
end

-- Canonical order of texts as map keys: their encodings sort shorter first, then by bytes.
local function text_key_order(a, b)
    local la, lb = #a, #b
    if la ~= lb then return la < lb end
    return a < b
end

local function entry_order(a, b)
    if a.key ~= b.key then return text_key_order(a.key, b.key) end
    return text_key_order(a.value, b.value)
end

local function append_entry(k, v, kbytes, buf, n, st)
    n = n + 1
    buf[n] = kbytes
    if st.depth == 1 then st.top_key = k end
    return append_value(v, buf, n, st)
end

-- Map entries in the canonical order of their encoded keys.
local function append_map(t, buf, n, st)
    local keys, count, all_texts = {}, 0, true
    for k in pairs(t) do
        count = count + 1
        keys[count] = k
        if all_texts and luatype(k) ~= "string" then all_texts = false end
    end
    n = n + 1
    buf[n] = head(5, count)
    if all_texts then
        sort(keys, text_key_order)
        for i = 1, count do
            local k = keys[i]
            n = append_entry(k, t[k], encoded_key(k, st), buf, n, st)
        end
        return n
    end
    -- Distinct keys may encode alike (two equal tables); their values then decide, so the
    -- order never depends on where the keys live in memory.
    local entries = {}
    for i = 1, count do
        local k = keys[i]
        local value_buf = {}
        local last = append_entry(k, t[k], "", value_buf, 0, st)
        entries[i] = { key = encoded_key(k, st), value = concat(value_buf, "", 1, last) }
    end
    sort(entries, entry_order)
    for i = 1, count do
        buf[n + 1] = entries[i].key
        buf[n + 2] = entries[i].value
        n = n + 2
    end
    return n
end

local function append_array(t, count, buf, n, st)
    n = n + 1
    buf[n] = head(4, count)
    local top = st.depth == 1
    for i = 1, count do
        if top then st.top_key = i end
        n = append_value(t[i], buf, n, st)
    end
    return n
end

local function append_table(t, buf, n, st)
    local path = st.path
    if path[t] then error("circular reference", 0) end
    path[t] = true
    st.depth = st.depth + 1
    local count = array_length(t)
    if count then
        n = append_array(t, count, buf, n, st)
    else
        n = append_map(t, buf, n, st)
    end
    st.depth = st.depth - 1
    path[t] = nil
    return n
end

local function append_userdata(v, buf, n, st)
    if st.convert then
        local replacement = st.convert(v, st.top_key)
        if replacement ~= nil and luatype(replacement) ~= "userdata" then
            return append_value(replacement, buf, n, st)
        end
    end
    local custom = custom_encoder(v, st.options)
    if custom then
        buf[n + 1] = custom(v, st.options)
        return n + 1
    end
    error("can't encode userdata", 0)
end

-- Appends the encoding of v to buf after position n and returns the new last position.
append_value = function(v, buf, n, st)
    local kind = luatype(v)
    if kind == "string" then
        buf[n + 1] = head(2, #v)
        buf[n + 2] = v
        return n + 2
    elseif kind == "number" then
        buf[n + 1] = number_bytes(v)
        return n + 1
    elseif kind == "table" then
        local custom = custom_encoder(v, st.options)
        if custom then
            buf[n + 1] = custom(v, st.options)
            return n + 1
        end
        return append_table(v, buf, n, st)
    elseif kind == "boolean" then
        buf[n + 1] = v and "\245" or "\244"
        return n + 1
    elseif kind == "nil" then
        buf[n + 1] = "\246"
        return n + 1
    elseif kind == "userdata" then
        return append_userdata(v, buf, n, st)
    elseif kind == "function" then
        local address = function_address(v)
        buf[n + 1] = head(2, #address) .. address
        return n + 1
    end
    error("can't encode " .. kind, 0)
end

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
    local buf = {}
    local n = append_value(value, buf, 0, new_state(options, convert))
    return concat(buf, "", 1, n)
end

-- Per-type encoders, each a function of a value (and options) returning its bytes; the
-- table encoders below may serve as a metatable's __tocbor.
local type_encoders = {}
for _, kind in ipairs({ "number", "string", "boolean", "nil", "table", "userdata", "function" }) do
    type_encoders[kind] = encoded
end

function type_encoders.bytestring(s) return head(2, #s) .. s end
function type_encoders.utf8string(s) return head(3, #s) .. s end

function type_encoders.array(t, options)
    local buf = {}
    local n = append_array(t, #t, buf, 0, new_state(options))
    return concat(buf, "", 1, n)
end

function type_encoders.map(t, options)
    local buf = {}
    local n = append_map(t, buf, 0, new_state(options))
    return concat(buf, "", 1, n)
end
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
    local st = new_state(options)
    local buf = { head(5, count) }
    local n = 1
    for i = 1, count do
        local k = keys[i]
        n = append_value(k, buf, n, st)
        n = append_value(t[k], buf, n, st)
    end
    return concat(buf, "", 1, n)
end

cbor.type_encoders = type_encoders

---------------------------------------------------------------------------------------------
-- Decoding
---------------------------------------------------------------------------------------------

-- Decoder state: d.s the input, d.len its length, d.more the supplier of more input,
-- d.simple the decoder of unknown simple values, d.tags the tag decoders of the call.

-- Makes bytes pos .. pos + count - 1 available (callers test d.len first on hot paths). The
-- bytes still unread are compared with count, never pos + count, which a length near the
-- integers' limit would wrap.
local function ensure(d, pos, count)
    while count > d.len - pos + 1 do
        local chunk = d.more and d.more(count - (d.len - pos + 1))
        if luatype(chunk) ~= "string" or chunk == "" then error("input too short", 0) end
        d.s = d.s .. chunk
        d.len = #d.s
    end
end

local function read_uint32(d, pos)
    ensure(d, pos, 4)
    local a, b, c, e = byte(d.s, pos, pos + 3)
    if a < 128 then return ((a << 24) | (b << 16) | (c << 8) | e), pos + 4 end
    -- Beyond the interpreter's integers: the nearest number.
    return a * 16777216.0 + ((b << 16) | (c << 8) | e), pos + 4
end

-- The argument of an item whose additional information is ai (24 to 27).
local function read_argument(d, pos, ai)
    if ai == 24 then
        ensure(d, pos, 1)
        return byte(d.s, pos), pos + 1
    elseif ai == 25 then
        ensure(d, pos, 2)
        local a, b = byte(d.s, pos, pos + 1)
        return (a << 8) | b, pos + 2
    elseif ai == 26 then
        return read_uint32(d, pos)
    end
    local high, low
    high, pos = read_uint32(d, pos)
    low, pos = read_uint32(d, pos)
    if high == 0 then return low, pos end
    return high * 4294967296.0 + low, pos
end

-- The length of an item: a number, or nil for an indefinite length.
local function read_length(d, pos, ai)
    if ai < 24 then return ai, pos end
    if ai <= 27 then return read_argument(d, pos, ai) end
    if ai == 31 then return nil, pos end
    error("invalid length", 0)
end

local function is_break(d, pos)
    if pos > d.len then ensure(d, pos, 1) end
    return byte(d.s, pos) == 0xFF
end

local read_item

local function read_string(d, pos, ai, major)
    local length
    if ai < 24 then
        length = ai
    else
        length, pos = read_length(d, pos, ai)
    end
    if length then
        if length > d.len - pos + 1 then ensure(d, pos, length) end
        local last = pos + length - 1
        return sub(d.s, pos, last), last + 1
    end
    local chunks, count = {}, 0
    while not is_break(d, pos) do
        local ib = byte(d.s, pos)
        if ib >> 5 ~= major or ib & 31 == 31 then
            error("invalid chunk in indefinite-length string", 0)
        end
        count = count + 1
        chunks[count], pos = read_string(d, pos + 1, ib & 31, major)
    end
    return concat(chunks, "", 1, count), pos + 1
end

local function read_array(d, pos, ai, depth)
    local length
    length, pos = read_length(d, pos, ai)
    local result = {}
    if length then
        for i = 1, length do
            result[i], pos = read_item(d, pos, depth)
        end
        return result, pos
    end
    local count = 0
    while not is_break(d, pos) do
        count = count + 1
        result[count], pos = read_item(d, pos, depth)
    end
    return result, pos + 1
end

local function read_map(d, pos, ai, depth)
    local length
    length, pos = read_length(d, pos, ai)
    local result = {}
    local key
    if length then
        for _ = 1, length do
            key, pos = read_item(d, pos, depth)
            result[key], pos = read_item(d, pos, depth)
        end
        return result, pos
    end
    while not is_break(d, pos) do
        key, pos = read_item(d, pos, depth)
        result[key], pos = read_item(d, pos, depth)
    end
    return result, pos + 1
end

-- The shortest head of major type 6 for the argument bytes at start .. stop - 1 (4 or 8).
local function wide_tag_head(s, start, stop)
    local argument = sub(s, start, stop - 1)
    if #argument == 8 and sub(argument, 1, 4) == "\0\0\0\0" then argument = sub(argument, 5) end
    return char(#argument == 8 and 0xDB or 0xDA) .. argument
end

local function read_tagged(d, pos, ai, depth)
    local tag, value
    local start = pos
    if ai < 24 then
        tag = ai
    elseif ai <= 27 then
        tag, pos = read_argument(d, pos, ai)
    else
        error("invalid length", 0)
    end
    local wide = mtype(tag) ~= "integer" and wide_tag_head(d.s, start, pos) or nil
    value, pos = read_item(d, pos, depth)
    local decoder = (d.tags and d.tags[tag]) or cbor.tagged_decoders[tag]
    if decoder then return decoder(value), pos end
    local tagged = new_tagged(tag, value)
    if wide then tagged.wide, tagged.wide_tag = wide, tag end
    return tagged, pos
end

local function simple_value(d, value)
    if value == 20 then return false end
    if value == 21 then return true end
    if value == 22 then return cbor.null end
    if value == 23 then return cbor.undefined end
    if d.simple then return d.simple(value) end
    return new_simple(value)
end

local function read_half(d, pos)
    ensure(d, pos, 2)
    local a, b = byte(d.s, pos, pos + 1)
    local half = (a << 8) | b
    local exponent, fraction = (half >> 10) & 31, half & 1023
    local value
    if exponent == 0 then
        value = fraction * 5.9604644775390625e-08 -- 2^-24
    elseif exponent == 31 then
        value = fraction == 0 and math.huge or 0.0 / 0.0
    else
        value = (fraction + 1024) * 2.0 ^ (exponent - 25)
    end
    if half >= 0x8000 then value = -value end
    return value, pos + 2
end

local function read_major7(d, pos, ai)
    if ai < 24 then return simple_value(d, ai), pos end
    if ai == 24 then
        ensure(d, pos, 1)
        return simple_value(d, byte(d.s, pos)), pos + 1
    elseif ai == 25 then
        return read_half(d, pos)
    elseif ai == 26 then
        ensure(d, pos, 4)
        return (unpack(">f", d.s, pos)), pos + 4
    elseif ai == 27 then
        ensure(d, pos, 8)
        return (unpack(">d", d.s, pos)), pos + 8
    elseif ai == 31 then
        return cbor.break_marker, pos
    end
    error("invalid length", 0)
end

local function read_unsigned(d, pos, ai)
    if ai < 24 then return ai, pos end
    if ai <= 27 then return read_argument(d, pos, ai) end
    error("invalid length", 0)
end

local function read_negative(d, pos, ai)
    local n
    n, pos = read_unsigned(d, pos, ai)
    return -1 - n, pos
end

-- Per-major-type decoders: (state, position after the initial byte, additional information,
-- depth) to (value, next position).
local type_decoders = {
    [0] = read_unsigned,
    [1] = read_negative,
    [2] = function(d, pos, ai) return read_string(d, pos, ai, 2) end,
    [3] = function(d, pos, ai) return read_string(d, pos, ai, 3) end,
    [4] = read_array,
    [5] = read_map,
    [6] = read_tagged,
    [7] = read_major7,
}
cbor.type_decoders = type_decoders
cbor.tagged_decoders = {}

read_item = function(d, pos, depth)
    if pos > d.len then ensure(d, pos, 1) end
    local ib = byte(d.s, pos)
    -- A break is read only where an indefinite length awaits it; anywhere else it is stray.
    if ib == 0xFF then error("unexpected break", 0) end
    local major = ib >> 5
    if major >= 4 and major <= 6 then
        if depth >= MAX_DEPTH then error(format("nesting deeper than %d levels", MAX_DEPTH), 0) end
        depth = depth + 1
    end
    return type_decoders[major](d, pos + 1, ib & 31, depth)
end

local function decoder_state(text, options)
    local d = { s = text, len = #text }
    local kind = luatype(options)
    if kind == "function" then
        d.more = options
    elseif kind == "table" then
        d.more, d.simple, d.tags = options.more, options.simple, options
    elseif kind ~= "nil" then
        local message = "bad argument #2 to 'decode' (function or table expected, got %s)"
        error(format(message, type(options)), 3)
    end
    return d
end

function cbor.raw_decode(text, options)
    if luatype(text) ~= "string" then
        error(format("bad argument #1 to 'decode' (string expected, got %s)", type(text)), 2)
    end
    local value = read_item(decoder_state(text, options), 1, 0)
    return value
end

cbor.MAX_DEPTH = MAX_DEPTH

return cbor
