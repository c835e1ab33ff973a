-- The byte-string class with the global conversion functions that turn texts
-- into byte strings and byte strings (or any of our objects) into texts.

local octet = require("octet")

-- Whether the text is in the encoding and decodes whole: a url64 text with a single character
-- past its last group of four was cut short, and is not taken for url64.
local function recognises(encoding, data)
    if not octet["is_" .. encoding](data) then return false end
    return encoding ~= "url64" or #data % 4 ~= 1
end

-- A text in the encoding becomes bytes, any other text is encoded; our
-- objects are encoded; numbers and tables pass when `passthrough` is set.
local function converter(encoding, passthrough)
    local from = octet["from_" .. encoding]
    return function(data)
        local t = type(data)
        if t == "string" then
            if recognises(encoding, data) then return from(data) end
            local bytes = octet.from_str(data)
            return bytes[encoding](bytes)
        elseif t == "number" or t == "table" then
            if passthrough then return data end
            return
        elseif t == "korrin.octet" then
            return data[encoding](data)
        elseif iskor(t) then
            local bytes = data:octet()
            return bytes[encoding](bytes)
        end
    end
end

local function refusing_nil(convert)
    return function(data)
        if data == nil or data == false then error("Internal data conversion on nil", 2) end
        return convert(data)
    end
end

hex = converter("hex", true)
bin = converter("bin", true)
base64 = refusing_nil(converter("base64", true))
url64 = refusing_nil(converter("url64", true))
base58 = converter("base58", false)

-- Tried in this order: the first encoding that recognises a text decodes it.
local str_encodings = {"url64", "base64", "base58", "hex", "bin"}

local function decoded_text(data)
    for _, encoding in ipairs(str_encodings) do
        -- from_hex answers false for a text it cannot decode (a single digit)
        local decoded = recognises(encoding, data) and octet["from_" .. encoding](data)
        if decoded then return decoded:str() end
    end
    return data
end

function str(data)
    local t = type(data)
    if t == "string" and #data > 0 then return decoded_text(data) end
    if t == "korrin.octet" then return data:str() end
    if iskor(t) then return data:octet():str() end
    error("automatic str() conversion failed for type: " .. t, 2)
end

return octet
