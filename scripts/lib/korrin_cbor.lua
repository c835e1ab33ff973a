-- CBOR for the system's values. CBOR.encode writes every class value (byte string, big
-- number, point...) as a text in the encoding its top-level entry prints in; numbers, texts
-- and booleans are written as they are, so a table printed through CBOR reads back as the
-- same values as through JSON. The argument is not copied or changed.

local cbor = require('cbor')
local luatype = luatype or type

local CBOR = cbor

local function is_class(v) return luatype(v) == "userdata" and iskor(type(v)) end

-- The converter of class values: each is exported in the encoding of the top-level entry
-- it belongs to (codec registry), looked up once per entry.
local function class_converter()
    local outcasts = {}
    return function(v, top_key)
        if not is_class(v) then return nil end
        local outcast = outcasts[top_key]
        if not outcast then
            outcast = guess_outcast(check_codec(top_key))
            outcasts[top_key] = outcast
        end
        return outcast(v)
    end
end

function CBOR.encode(t)
    if luatype(t) ~= "table" then error("CBOR encode argument needs to be a table", 2) end
    return cbor.encode_with(t, class_converter())
end

function CBOR.decode(text) return cbor.raw_decode(text) end

function CBOR.auto(value)
    local kind = luatype(value)
    if kind == "table" then return CBOR.encode(value) end
    if kind == "string" then return CBOR.decode(value) end
    error("CBOR.auto unrecognised input type: " .. type(value), 2)
end

return CBOR
