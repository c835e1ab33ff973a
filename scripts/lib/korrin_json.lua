-- JSON for the system's values. Class values (byte strings, big numbers, points...) are
-- written as texts in the configured output encoding, and a document that arrives wrapped
-- in one of the text encodings is unwrapped before it is read.

local json = require('json')
local luatype = luatype or type
local find = string.find

local JSON = {
    raw_encode = json.raw_encode,
    raw_decode = json.raw_decode,
}

local function export_class_value(v)
    if iskor(type(v)) then return export_obj(v) end
    return nil
end

function JSON.encode(value) return json.encode_with(value, export_class_value) end

-- A text that opens an object or an array is a document as it stands (some short documents,
-- such as [12], would otherwise pass for base64); anything else goes through the automatic
-- text conversion, which decodes an encoded document into its bytes.
local function document_text(data)
    if luatype(data) == "string" and find(data, "^[ \t\r\n]*[%[{]") then return data end
    return str(data)
end

-- options: those of raw_decode.
function JSON.decode(data, options)
    if data == nil or data == false then error("JSON.decode error decoding nil string", 2) end
    local value = json.raw_decode(document_text(data), options)
    if not value then error("JSON.decode error decoding type: " .. type(data), 2) end
    return value
end

function JSON.auto(value, options)
    local kind = luatype(value)
    if kind == "table" then return JSON.encode(value) end
    if kind == "string" then return JSON.decode(value, options) end
    error("JSON.auto unrecognised input type: " .. type(value), 3)
end

return JSON
