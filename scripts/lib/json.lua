-- Plain JSON codec: canonical compact encoding and a lenient single-pass decoder.
--
-- The encoder writes no white space and sorts object keys, so equal data always gives
-- equal text; the decoder reads the text in one pass and counts the line and column of an
-- error only when it raises one. Both run natively (the module json_codec); what stays here
-- is the check of numbers that the 32-bit number model would change.

local luatype = luatype or type
local find, match, sub, gsub = string.find, string.match, string.sub, string.gsub
local huge = math.huge
local codec = require('json_codec')

local json = {}

local MAX_DEPTH = codec.MAX_DEPTH

-- No JSON reader takes the interpreter's words for infinities and NaN.
local function finite(v)
    if v ~= v then error("cannot encode a non-finite number: nan", 0) end
    if v == huge or v == -huge then
        error("cannot encode a non-finite number: " .. tostring(v), 0)
    end
    return v
end

-- Encodes value; convert (optional) turns a class value, key or value, into the value
-- written in its place (nil: none).
function json.encode_with(value, convert)
    if luatype(value) == "number" then return finite(value) end
    return codec.encode(value, convert)
end

function json.raw_encode(value) return json.encode_with(value, nil) end

---------------------------------------------------------------------------------------------
-- Decoding
---------------------------------------------------------------------------------------------

-- A malformed word may be a secret written without its quotes: only the highest verbosity
-- shows it; below, the message names the kind of token and its position.
local function shows_words() return (DEBUG or 0) > 2 end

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

-- The message for a number that does not print back as the number its word wrote, or
-- nothing when it does.
local function exact_check(word, value)
    if number_kept(word, value) then return nil end
    if shows_words() then
        return "number '" .. word .. "' does not fit the 32-bit number model"
            .. " (it would become " .. tostring(value) .. ")"
    end
    return "number does not fit the 32-bit number model"
end

-- options (optional): exact_numbers refuses a number that the 32-bit number
-- model cannot hold so that it prints back as the same number.
function json.raw_decode(text, options)
    if luatype(text) ~= "string" then
        error("expected argument of type string, got " .. type(text), 2)
    end
    local exact = luatype(options) == "table" and options.exact_numbers == true
    return codec.decode(text, exact and exact_check or nil, shows_words())
end

json.MAX_DEPTH = MAX_DEPTH

return json
