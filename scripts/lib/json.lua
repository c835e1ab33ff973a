-- Plain JSON codec: canonical compact encoding and a lenient single-pass decoder.
--
-- The encoder writes no white space and sorts object keys, so equal data always gives
-- equal text. Every part of the document is appended to one list that is joined once.
-- The decoder walks the text once with pattern searches; the line and column of an error
-- are counted only when the error is raised.

local luatype = luatype or type
local byte, sub, find, match = string.byte, string.sub, string.find, string.match
local format, gsub = string.format, string.gsub
local concat, sort = table.concat, table.sort
local huge = math.huge
local utf8char, utf8len = utf8.char, utf8.len

local json = {}

-- Deeper documents are refused with a clear error instead of exhausting the stack.
local MAX_DEPTH = 1000

---------------------------------------------------------------------------------------------
-- Encoding
---------------------------------------------------------------------------------------------

local escaped = {
    ["\\"] = "\\\\",
    ['"'] = '\\"',
    ["\b"] = "\\b",
    ["\f"] = "\\f",
    ["\n"] = "\\n",
    ["\r"] = "\\r",
    ["\t"] = "\\t",
}
for code = 0, 31 do
    local c = string.char(code)
    escaped[c] = escaped[c] or format("\\u%04x", code)
end
local NEEDS_ESCAPE = '[%z\1-\31"\\]'

-- True when s holds no byte that JSON escapes. The interpreter's quoted form of such a text
-- is the text between two quotes; string.format tells it far faster than a pattern scan.
-- It also quotes the byte 0x7F, which then merely takes the slower exact path.
local function is_plain(s) return #format("%q", s) == #s + 2 end

-- JSON text is UTF-8: a text that is not is refused rather than written as bytes that no
-- reader takes. The one exception is the three-byte form of a lone surrogate code, which
-- the decoder makes of a lone \u escape; it goes back out as that escape. A high form
-- directly followed by a low one would read back as another character, and is refused.
local SURROGATE = "\237([\160-\191])([\128-\191])"
local SURROGATE_PAIR = "()\237[\160-\175][\128-\191]\237[\176-\191][\128-\191]"

local function surrogate_escape(b2, b3)
    return format("\\u%04x", 0xD000 + ((byte(b2) & 0x3F) << 6) + (byte(b3) & 0x3F))
end

local function not_utf8(at)
    error(format("cannot encode text that is not valid UTF-8 (byte %d)", at), 0)
end

-- Whether s holds the form of a surrogate code; fails when s is not UTF-8 otherwise.
local function check_utf8(s)
    -- Bytes F8 to FF begin no UTF-8 sequence; utf8.len is not given them, since it shifts
    -- past the width of its integer on FF followed by continuation bytes.
    local never = find(s, "[\248-\255]")
    if never then not_utf8(never) end
    local valid, bad = utf8len(s)
    if not valid then not_utf8(bad) end
    if not find(s, "\237", 1, true) or not find(s, SURROGATE) then return false end
    local pair = match(s, SURROGATE_PAIR)
    if pair then not_utf8(pair) end
    return true
end

local function quoted(s)
    local has_surrogate = check_utf8(s)
    if not has_surrogate and is_plain(s) then return s end
    s = gsub(s, NEEDS_ESCAPE, escaped)
    if has_surrogate then s = gsub(s, SURROGATE, surrogate_escape) end
    return s
end

local function append_string(s, buf, n)
    buf[n + 1] = '"'
    buf[n + 2] = quoted(s)
    buf[n + 3] = '"'
    return n + 3
end

-- The text `"key":` of an object key; keys repeat across a document, so each is made once.
local function key_piece(k, st)
    local piece = st.keys[k]
    if not piece then
        piece = '"' .. quoted(k) .. '":'
        st.keys[k] = piece
    end
    return piece
end

-- The address text of a function: the second word of its text form.
local function function_address(f) return match(tostring(f), "^%S+%s+(%S+)") or tostring(f) end

-- No JSON reader takes the interpreter's words for infinities and NaN.
local function finite(v)
    if v ~= v then error("cannot encode a non-finite number: nan", 0) end
    if v == huge or v == -huge then
        error("cannot encode a non-finite number: " .. tostring(v), 0)
    end
    return v
end

local append_value

local function append_array(t, buf, n, st)
    local count = 0
    for k in pairs(t) do
        if luatype(k) ~= "number" then error("invalid table: mixed or invalid key types", 0) end
        count = count + 1
    end
    if count ~= #t then error("invalid table: sparse array", 0) end
    n = n + 1
    buf[n] = "["
    for i = 1, count do
        if i > 1 then
            n = n + 1
            buf[n] = ","
        end
        n = append_value(t[i], buf, n, st)
    end
    n = n + 1
    buf[n] = "]"
    return n
end

-- Class values used as keys become their exported texts before the keys are sorted.
local function with_converted_keys(t, convert)
    local has_class_key = false
    for k in pairs(t) do
        if luatype(k) == "userdata" then
            has_class_key = true
            break
        end
    end
    if not has_class_key then return t end
    local converted = {}
    for k, v in pairs(t) do
        if luatype(k) == "userdata" then
            local text = convert(k)
            if text ~= nil then k = text end
        end
        converted[k] = v
    end
    local mt = getmetatable(t)
    if luatype(mt) == "table" then setmetatable(converted, mt) end
    return converted
end

local function append_object(t, buf, n, st)
    if st.convert then t = with_converted_keys(t, st.convert) end
    local keys, count = {}, 0
    for k in pairs(t) do
        count = count + 1
        keys[count] = k
    end
    sort(keys)
    n = n + 1
    buf[n] = "{"
    for i = 1, count do
        local k = keys[i]
        if luatype(k) ~= "string" then error("invalid table: mixed or invalid key types", 0) end
        if i > 1 then
            n = n + 1
            buf[n] = ","
        end
        n = n + 1
        buf[n] = key_piece(k, st)
        n = append_value(t[k], buf, n, st)
    end
    n = n + 1
    buf[n] = "}"
    return n
end

local function append_table(t, buf, n, st)
    local path = st.path
    if path[t] then error("circular reference", 0) end
    path[t] = true
    if rawget(t, 1) ~= nil or next(t) == nil then
        n = append_array(t, buf, n, st)
    else
        n = append_object(t, buf, n, st)
    end
    path[t] = nil
    return n
end

-- Appends the encoding of v to buf after position n and returns the new last position.
-- st holds the tables on the current path, the key cache and the class converter.
append_value = function(v, buf, n, st)
    local kind = luatype(v)
    if kind == "string" then
        return append_string(v, buf, n)
    elseif kind == "number" then
        -- table.concat writes numbers in the interpreter's own text form.
        buf[n + 1] = finite(v)
        return n + 1
    elseif kind == "table" then
        return append_table(v, buf, n, st)
    elseif kind == "boolean" then
        buf[n + 1] = v and "true" or "false"
        return n + 1
    elseif kind == "nil" then
        buf[n + 1] = "null"
        return n + 1
    elseif kind == "function" then
        return append_string(function_address(v), buf, n)
    elseif st.convert and kind == "userdata" then
        local replacement = st.convert(v)
        if replacement ~= nil and luatype(replacement) ~= "userdata" then
            return append_value(replacement, buf, n, st)
        end
    end
    error("unexpected type '" .. type(v) .. "'", 0)
end

-- Encodes value; convert (optional) turns a class value, key or value, into the value
-- written in its place (nil: none).
function json.encode_with(value, convert)
    if luatype(value) == "number" then return finite(value) end
    local buf = {}
    local n = append_value(value, buf, 0, { path = {}, keys = {}, convert = convert })
    return concat(buf, "", 1, n)
end

function json.raw_encode(value) return json.encode_with(value, nil) end

---------------------------------------------------------------------------------------------
-- Decoding
---------------------------------------------------------------------------------------------

local function fail(text, pos, message)
    local line, line_start = 1, 0
    local nl = find(text, "\n", 1, true)
    while nl and nl < pos do
        line = line + 1
        line_start = nl
        nl = find(text, "\n", nl + 1, true)
    end
    error(format("%s at line %d col %d", message, line, pos - line_start), 0)
end

local NOT_SPACE = "[^ \t\r\n]"
local DELIMITER = "[ \t\r\n,%]}]"

-- The first position from pos on that is not white space, and its byte.
local function skip_space(text, pos)
    local c = byte(text, pos)
    if c == 32 or c == 10 or c == 13 or c == 9 then
        pos = find(text, NOT_SPACE, pos) or #text + 1
        c = byte(text, pos)
    end
    return pos, c
end

-- Bytes that end a number or a literal: white space, comma, ] and }.
local DELIMITS = {}
for _, c in ipairs({ 32, 9, 13, 10, 44, 93, 125 }) do
    DELIMITS[c] = true
end

-- The text from pos up to the next delimiter, and the position of that delimiter.
local function word_at(text, pos)
    local stop = find(text, DELIMITER, pos) or #text + 1
    return sub(text, pos, stop - 1), stop
end

local unescaped = {
    [34] = '"',
    [92] = "\\",
    [47] = "/",
    [98] = "\b",
    [102] = "\f",
    [110] = "\n",
    [114] = "\r",
    [116] = "\t",
}
local STRING_SPECIAL = '["\\%z\1-\31]'

-- Decodes the \u escape whose backslash is at pos; returns its bytes and the next position.
-- A high surrogate joins a directly following low surrogate into one code point; any other
-- surrogate is kept as the three-byte form of its own code, so no input byte is lost.
local function unicode_escape(text, pos)
    local hex = match(text, "^%x%x%x%x", pos + 2)
    if not hex then fail(text, pos, "invalid unicode escape in string") end
    local code = tonumber(hex, 16)
    local next_pos = pos + 6
    if code >= 0xD800 and code <= 0xDBFF then
        local low = match(text, "^\\u([dD][c-fC-F]%x%x)", next_pos)
        if low then
            code = (code - 0xD800) * 0x400 + (tonumber(low, 16) - 0xDC00) + 0x10000
            next_pos = next_pos + 6
        end
    end
    return utf8char(code), next_pos
end

-- A string with escapes or control bytes, read piece by piece.
local function parse_escaped_string(text, open)
    local parts, np = nil, 0
    local chunk_start, pos = open + 1, open + 1
    while true do
        local at = find(text, STRING_SPECIAL, pos)
        if not at then fail(text, open, "expected closing quote for string") end
        local c = byte(text, at)
        if c == 34 then
            if not parts then return sub(text, chunk_start, at - 1), at + 1 end
            parts[np + 1] = sub(text, chunk_start, at - 1)
            return concat(parts, "", 1, np + 1), at + 1
        elseif c == 92 then
            parts = parts or {}
            np = np + 1
            parts[np] = sub(text, chunk_start, at - 1)
            local e = byte(text, at + 1)
            np = np + 1
            if e == 117 then
                parts[np], pos = unicode_escape(text, at)
            else
                local replacement = unescaped[e]
                if not replacement then
                    local char = sub(text, at + 1, at + 1)
                    fail(text, at, "invalid escape char '" .. char .. "' in string")
                end
                parts[np] = replacement
                pos = at + 2
            end
            chunk_start = pos
        else
            fail(text, at, "control character in string")
        end
    end
end

local function parse_string(text, open)
    local close = find(text, '"', open + 1, true)
    if close then
        local s = sub(text, open + 1, close - 1)
        if is_plain(s) then return s, close + 1 end
    end
    return parse_escaped_string(text, open)
end

local parse_value

local function parse_array(text, pos, depth)
    local result, count = {}, 0
    local c
    pos = pos + 1
    while true do
        pos, c = skip_space(text, pos)
        if c == 93 then return result, pos + 1 end
        count = count + 1
        result[count], pos = parse_value(text, pos, c, depth)
        pos, c = skip_space(text, pos)
        pos = pos + 1
        if c == 93 then return result, pos end
        if c ~= 44 then fail(text, pos, "expected ']' or ','") end
    end
end

-- A key may appear once in an object: readers that keep the first of two and
-- readers that keep the last would otherwise see different documents. Keys
-- whose value is null are absent from the result, so they are kept apart.
local function parse_object(text, pos, depth)
    local result, null_keys = {}, nil
    local c, key, value
    pos = pos + 1
    while true do
        pos, c = skip_space(text, pos)
        if c == 125 then return result, pos + 1 end
        if c ~= 34 then fail(text, pos, "expected string for key") end
        local key_pos = pos
        key, pos = parse_string(text, pos)
        if result[key] ~= nil or (null_keys and null_keys[key]) then
            fail(text, key_pos, "duplicate key '" .. key .. "'")
        end
        pos, c = skip_space(text, pos)
        if c ~= 58 then fail(text, pos, "expected ':' after key") end
        pos, c = skip_space(text, pos + 1)
        value, pos = parse_value(text, pos, c, depth)
        if value == nil then
            null_keys = null_keys or {}
            null_keys[key] = true
        end
        result[key] = value
        pos, c = skip_space(text, pos)
        pos = pos + 1
        if c == 125 then return result, pos end
        if c ~= 44 then fail(text, pos, "expected '}' or ','") end
    end
end

local literals = { ["true"] = true, ["false"] = false }

-- A malformed word may be a secret written without its quotes: only the highest verbosity
-- shows it; below, the message names the kind of token and its position.
local function shows_words() return (DEBUG or 0) > 2 end

local function word_error(kind, word)
    if shows_words() then return kind .. " '" .. word .. "'" end
    return kind
end

local function parse_literal(text, pos)
    local word, stop = word_at(text, pos)
    local value = literals[word]
    if value == nil and word ~= "null" then fail(text, pos, word_error("invalid literal", word)) end
    return value, stop
end

-- Set for the length of one raw_decode call: refuse numbers that the
-- interpreter's 32-bit number model would change.
local exact_numbers = false

-- A decimal text as its significant digits and the power of ten of the first
-- one ("1.50e3" and "1500.0" both give "15e4"), or nil for anything else.
local function decimal_form(text)
    local sign, whole, fraction, exponent = match(text, "^(%-?)(%d*)%.?(%d*)(.*)$")
    if not sign or (whole == "" and fraction == "") then return nil end
    local power = 0
    if exponent ~= "" then
        local exponent_digits = match(exponent, "^[eE]([-+]?%d+)$")
        if not exponent_digits then return nil end
        power = tonumber(exponent_digits)
    end
    local all = whole .. fraction
    local first = find(all, "[1-9]")
    if not first then return "0" end
    local last = find(all, "0*$") - 1
    return sign .. sub(all, first, last) .. "e" .. tostring(#whole - first + 1 + power)
end

-- A hexadecimal integer is kept when it fits a non-negative 32-bit integer;
-- hexadecimal fractions and exponents are not kept exactly.
local function hex_kept(word, value)
    local digits = match(word, "^%-?0[xX](%x+)$")
    if not digits then return false end
    digits = gsub(digits, "^0+", "")
    if #digits > 8 or (#digits == 8 and find(digits, "^[89a-fA-F]")) then return false end
    return math.type(value) == "integer"
end

-- True when value prints back as the number that word wrote.
local function number_kept(word, value)
    if find(word, "^%-?0[xX]") then return hex_kept(word, value) end
    local written = decimal_form(word)
    return written ~= nil and written == decimal_form(tostring(value))
end

local function checked_number(text, pos, word, value)
    if exact_numbers and not number_kept(word, value) then
        local message = "number does not fit the 32-bit number model"
        if shows_words() then
            message = "number '" .. word .. "' does not fit the 32-bit number model"
                .. " (it would become " .. tostring(value) .. ")"
        end
        fail(text, pos, message)
    end
    return value
end

local function parse_number(text, pos)
    -- Plain integers are read without the scan for the delimiter.
    local digits, after = match(text, "^(%-?%d+)()", pos)
    if digits and (after > #text or DELIMITS[byte(text, after)]) then
        local value = tonumber(digits)
        if math.type(value) ~= "integer" then checked_number(text, pos, digits, value) end
        return value, after
    end
    local word, stop = word_at(text, pos)
    local value = tonumber(word)
    if not value then fail(text, pos, word_error("invalid number", word)) end
    return checked_number(text, pos, word, value), stop
end

-- Reads the value at pos, whose first byte is c; returns it and the position after it.
parse_value = function(text, pos, c, depth)
    if c == 34 then
        return parse_string(text, pos)
    elseif c == 45 or (c and c >= 48 and c <= 57) then
        return parse_number(text, pos)
    elseif c == 123 or c == 91 then
        if depth >= MAX_DEPTH then
            fail(text, pos, format("nesting deeper than %d levels", MAX_DEPTH))
        end
        if c == 123 then return parse_object(text, pos, depth + 1) end
        return parse_array(text, pos, depth + 1)
    elseif c == 116 or c == 102 or c == 110 then
        return parse_literal(text, pos)
    end
    fail(text, pos, "unexpected character '" .. sub(text, pos, pos) .. "'")
end

-- options (optional): exact_numbers refuses a number that the 32-bit number
-- model cannot hold so that it prints back as the same number.
function json.raw_decode(text, options)
    if luatype(text) ~= "string" then
        error("expected argument of type string, got " .. type(text), 2)
    end
    exact_numbers = luatype(options) == "table" and options.exact_numbers == true
    local pos, c = skip_space(text, 1)
    local value
    value, pos = parse_value(text, pos, c, 0)
    pos = skip_space(text, pos)
    if pos <= #text then fail(text, pos, "trailing garbage") end
    return value
end

json.MAX_DEPTH = MAX_DEPTH

return json
