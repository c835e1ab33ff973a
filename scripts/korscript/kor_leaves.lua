-- Imported and exported tables converted in one native walk each (the loader
-- hands this module the walks of src/host/table_leaves.cpp). The standard
-- conversions call one OCTET function per leaf from Lua functions; the walks
-- call that OCTET function themselves. A conversion they do not know, or a
-- table they cannot read as pairs does, is left to the Lua walks.

local check_natively, map_natively, mark_natively = (...)()

local leaves = {}

-- The OCTET recogniser and decoder behind each input encoding. A text
-- decoder sends the texts that hold a zero byte to the record's own function.
local DECODERS = {
    hex = { is = 'is_hex', from = 'from_hex' },
    base64 = { is = 'is_base64', from = 'from_base64' },
    url64 = { is = 'is_url64', from = 'from_url64' },
    base58 = { is = 'is_base58', from = 'from_base58' },
    binary = { is = 'is_bin', from = 'from_bin' },
    string = { from = 'from_string', zero_bytes = true },
}

local function octet_function(name)
    local fun = OCTET[name]
    if luatype(fun) == 'function' then return fun end
    return nil
end

-- The native form of a conversion record whose functions are those of the
-- input encoding it names, or nil. verdict is the recogniser (nil where the
-- record accepts every text), decoder the decoder of every leaf but numbers.
function leaves.decoding(record)
    local names = luatype(record.encoding) == 'string' and DECODERS[record.encoding]
    if not names then return nil end
    local standard = input_encoding(record.encoding)
    if standard.fun ~= record.fun or standard.check ~= record.check then return nil end
    local decoder = octet_function(names.from)
    local verdict = names.is and octet_function(names.is)
    if not decoder or (names.is and not verdict) then return nil end
    return {
        verdict = verdict or nil,
        decoder = decoder,
        zero_fun = names.zero_bytes and record.fun or nil,
        checks_numbers = names.is ~= nil,
    }
end

-- (table, verdict) -> true, whether it holds numbers | kind, keys of the
-- refused leaf | false when the Lua walk must check it.
leaves.check = check_natively

-- (table, decoder[, zero_fun]) -> the converted copy | false.
leaves.map = map_natively

-- (table, marks) -> true once marks holds the table and every table and
-- object in it | false when the Lua walk must finish the marking.
leaves.mark = mark_natively

-- Output functions that convert every leaf but numbers with one OCTET
-- function, by that function's name.
local exporters = setmetatable({}, { __mode = 'k' })

function leaves.exporter(outcast, name) exporters[outcast] = name end

-- A table converted leaf by leaf with an output function.
function leaves.export(value, outcast)
    local name = exporters[outcast]
    local fun = name and octet_function(name)
    if fun then
        local copy = map_natively(value, fun)
        if copy then return copy end
    end
    return deepmap(function(leaf) return outcast(leaf) end, value)
end

return leaves
