-- Helpers shared by the statement sets for hashes, random values, lists and
-- dictionaries: looking values up in ACK, refusing to overwrite one, sizes
-- of lists and of byte strings, equality of values, and writing a result
-- with its codec record. A failed check is reported at the line that called
-- the helper.

local support = {}

-- The largest byte string the system holds.
support.MAX_OCTET = 4096000

-- The value ACK holds under name; a program that names no value fails.
function support.found(name)
    local value = ACK[name]
    if value == nil then KOR.assert(false, KOR.not_found(name)) end
    return value
end

-- Fails when ACK already holds a value under name; the message shows the
-- name as shown, or as it is.
function support.refuse_overwrite(name, shown)
    KOR.assert(ACK[name] == nil, 'Cannot overwrite existing object: ' .. (shown or name))
end

-- The number of elements of a list with keys 1 to n, else 0.
function support.list_length(value)
    if luatype(value) ~= 'table' then return 0 end
    local count = 0
    for _ in lua_pairs(value) do count = count + 1 end
    for i = 1, count do
        if value[i] == nil then return 0 end
    end
    return count
end

-- Bytes needed for a number of bits, or nil when the text names no size
-- the system can hold.
function support.bytes_for_bits(bits)
    local n = tonumber(bits)
    if not n or n <= 0 then return nil end
    local bytes = math.ceil(n / 8)
    if bytes > support.MAX_OCTET then return nil end
    return bytes
end

-- Values of different classes are never equal; values of one class are
-- equal by that class's equality (byte strings and points by content).
function support.same_value(a, b)
    if type(a) ~= type(b) then return false end
    return a == b
end

-- A value written under a fixed name carries no codec record: a record left
-- by an earlier value of that name would print the new one wrongly.
function support.store(name, value)
    ACK[name] = value
    KOR.CODEC[name] = nil
end

-- An empty container under name, of the kind kortype ('array' or
-- 'dictionary'), printed as shown in the output encoding.
function support.store_empty(name, shown, kortype)
    ACK[name] = {}
    KOR.CODEC[name] = {
        name = shown,
        encoding = CONF.output.encoding.name,
        kortype = kortype,
    }
end

return support
