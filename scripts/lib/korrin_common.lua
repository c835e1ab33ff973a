-- Helpers shared by the codecs, the Korscript engine and the scenarios: a type
-- function that knows our classes, sorted iterators, tree walkers, table
-- predicates, a tokeniser, the heap guard, two debug printers and the codec
-- registry that turns encoding and format names into records.

luatype = type
lua_pairs = pairs
lua_ipairs = ipairs

-- The real metatable, even when a class hides it behind __metatable.
local metatable_of = debug.getmetatable

-- Userdata report the type name of their class ("korrin.octet", ...).
function type(v)
    local t = luatype(v)
    if t ~= "userdata" then return t end
    local mt = metatable_of(v)
    if mt == nil then return "unknown" end
    return rawget(mt, "__name") or "unknown"
end

function iskor(name)
    if luatype(name) ~= "string" then return false end
    return string.find(name, "korrin", 1, true) ~= nil
end

function fif(condition, a, b)
    if condition then return a end
    return b
end

-- The engine's assertion once it is loaded; the same attribution without it.
local function kor_assert(condition, message)
    if KOR and KOR.assert then return KOR.assert(condition, message) end
    if not condition then error(message, 3) end
    return true
end

-- Codec registry ------------------------------------------------------------

-- Numbers pass every encoding unchanged; OCTET is looked up at call time so
-- records made before the class is loaded still work once it is. Every
-- record of an encoding shares its functions, made once: the data model
-- knows them by identity and runs their native form over whole tables.
local codecs = {}
local function octet_codec(field)
    local codec = codecs[field]
    if codec then return codec end
    codec = function(v)
        if luatype(v) == "number" then return v end
        return OCTET[field](v)
    end
    codecs[field] = codec
    return codec
end

-- Every byte of an input text, zero bytes included (the string decoder stops at the first).
local function octet_of_text(v)
    if luatype(v) ~= "string" or not string.find(v, "\0", 1, true) then
        return octet_codec("from_string")(v)
    end
    local hex = string.gsub(v, ".", function(c) return string.format("%02x", string.byte(c)) end)
    return OCTET.from_hex(hex)
end

local checks = {}
local function octet_check(field)
    local check = checks[field]
    if check then return check end
    check = function(v) return OCTET[field](v) end
    checks[field] = check
    return check
end

local function accept_everything() return true end

local function number_from(v)
    if luatype(v) == "number" then return v end
    return tonumber(v)
end

local function check_number(v)
    return kor_assert(tonumber(v) ~= nil, "Invalid encoding, not a number: " .. type(v))
end

-- Accepted names, in matching order, with the record each one gives.
local encodings = {
    {names = {"u64", "url64"}, canonical = "url64", from = "from_url64", is = "is_url64",
     to = "to_url64"},
    {names = {"b64", "base64"}, canonical = "base64", from = "from_base64", is = "is_base64",
     to = "to_base64"},
    {names = {"b58", "base58"}, canonical = "base58", from = "from_base58", is = "is_base58",
     to = "to_base58"},
    {names = {"hex"}, canonical = "hex", from = "from_hex", is = "is_hex", to = "to_hex"},
    {names = {"bin", "binary"}, canonical = "binary", from = "from_bin", is = "is_bin",
     to = "to_bin"},
    {names = {"str", "string"}, canonical = "string", from = "from_string", to = "to_string"},
    {names = {"num", "number"}, canonical = "number"},
}

-- The canonical names of the encodings, in matching order.
function encoding_names()
    local names = {}
    for _, e in lua_ipairs(encodings) do names[#names + 1] = e.canonical end
    return names
end

local function find_encoding(name)
    for _, e in lua_ipairs(encodings) do
        for _, n in lua_ipairs(e.names) do
            if n == name then return e end
        end
    end
    return nil
end

function input_encoding(name)
    if luatype(name) ~= "string" then
        error("Call to input_encoding argument is not a string: " .. type(name), 2)
    end
    local e = find_encoding(name)
    if not e then error("Input encoding not found: " .. name, 2) end
    if e.canonical == "number" then
        return {fun = number_from, encoding = "number", check = check_number}
    end
    local check = e.is and octet_check(e.is) or accept_everything
    local fun = e.canonical == "string" and octet_of_text or octet_codec(e.from)
    return {fun = fun, encoding = e.canonical, check = check}
end

function output_encoding(name)
    local e = find_encoding(name)
    if not e or not e.to then error("Output encoding not found: " .. tostring(name), 2) end
    return {fun = octet_codec(e.to), name = e.canonical}
end

-- The codecs are global modules loaded after this one: resolve them per call.
local formats = {
    json = {module = "JSON", name = "json"},
    JSON = {module = "JSON", name = "json"},
    cbor = {module = "CBOR", name = "cbor"},
    CBOR = {module = "CBOR", name = "cbor"},
}

function get_format(name)
    local f = luatype(name) == "string" and formats[name] or nil
    if not f then error("Conversion format not supported: " .. tostring(name), 2) end
    local module = f.module
    return {fun = function(...) return _G[module].auto(...) end, name = f.name}
end

-- Debug printers ------------------------------------------------------------

-- Debug traces go to the error stream: the output stream carries the result.
function xxx(text, level)
    if (DEBUG or 0) >= (level or 3) then printerr("LUA " .. tostring(text)) end
end

function content(v)
    if type(v) == "korrin.octet" then
        INSPECT.print(v:array())
    else
        INSPECT.print(v)
    end
end

-- Iterators and tree walkers ------------------------------------------------

function sort_pairs(t)
    local keys = {}
    for k in lua_pairs(t) do keys[#keys + 1] = k end
    table.sort(keys)
    local i = 0
    return function()
        i = i + 1
        local k = keys[i]
        if k == nil then return nil end
        return k, t[k]
    end
end
sort_ipairs = sort_pairs

local function check_walk_arguments(fun, t, name)
    if luatype(fun) ~= "function" then
        error("Internal error: " .. name .. " 1st argument is not a function", 4)
    end
    if luatype(t) ~= "table" then
        error("Internal error: " .. name .. " 2nd argument is not a table", 4)
    end
end

function deepmap(fun, t, ...)
    check_walk_arguments(fun, t, "deepmap")
    local result = {}
    for k, v in lua_pairs(t) do
        if luatype(v) == "table" then
            result[k] = deepmap(fun, v, ...)
        else
            result[k] = fun(v, k, ...)
        end
    end
    return setmetatable(result, getmetatable(t))
end

function deepcopy(v)
    if luatype(v) ~= "table" then return v end
    local copy = {}
    for k, value in lua_pairs(v) do copy[deepcopy(k)] = deepcopy(value) end
    return setmetatable(copy, deepcopy(getmetatable(v)))
end

local function apply_sorted(fun, t, ...)
    for k, v in sort_pairs(t) do
        if luatype(v) == "table" then
            apply_sorted(fun, v, ...)
        else
            fun(v, k, ...)
        end
    end
end

function sort_apply(fun, t, ...)
    check_walk_arguments(fun, t, "apply")
    apply_sorted(fun, t, ...)
end

-- Table predicates ----------------------------------------------------------

local function count_keys_of(v, keytype, caller)
    if v == nil or v == false then
        warn("Argument of " .. caller .. "() is nil")
        return 0
    end
    if luatype(v) ~= "table" then return 0 end
    local count = 0
    for k in lua_pairs(v) do
        if luatype(k) ~= keytype then return 0 end
        count = count + 1
    end
    return count
end

function isarray(v) return count_keys_of(v, "number", "isarray") end

function isdictionary(v) return count_keys_of(v, "string", "isdictionary") end

function array_contains(arr, obj)
    if luatype(arr) ~= "table" then
        error("Internal error: array_contains argument is not a table", 2)
    end
    local i = 1
    while arr[i] ~= nil do
        if arr[i] == obj then return true end
        i = i + 1
    end
    return false
end

function help(module)
    if module == nil then
        print("usage: help(module)")
        print("example > help(octet)")
        print("example > help(ecdh)")
        print("example > help(ecp)")
        return
    end
    for k, v in lua_pairs(module) do
        local hidden = luatype(k) == "string" and string.sub(k, 1, 1) == "_"
        if luatype(v) ~= "table" and not hidden then print("class method: " .. tostring(k)) end
    end
end

function strtok(src, pattern)
    if src == nil or src == false then return {} end
    kor_assert(luatype(src) == "string", "strtok error: argument is not a string")
    local tokens = {}
    for token in string.gmatch(src, pattern or "%S+") do tokens[#tokens + 1] = token end
    return tokens
end

-- Heap guard ----------------------------------------------------------------

local function working_heap()
    if KOR and KOR.heap then return KOR.heap().ACK end
    return ACK
end

-- Names, types and sizes of a value, never its content.
local function describe(v)
    local t = type(v)
    if t == "korrin.octet" or t == "string" then return t .. "[" .. #v .. "]" end
    return t
end

-- The heap may hold secrets: its values are shown only at the highest
-- verbosity, and on the error stream, which never carries the result.
local function dump_heap_for_guard()
    local ack = working_heap()
    if (DEBUG or 0) > 2 then
        INSPECT.warn(ack)
        if luatype(debug_heap_dump) == "function" then debug_heap_dump() end
    elseif luatype(ack) == "table" then
        INSPECT.warn(deepmap(describe, ack))
    else
        INSPECT.warn(describe(ack))
    end
end

function korguard(v)
    if iskor(type(v)) or tonumber(v) ~= nil then return end
    dump_heap_for_guard()
    error("Korguard detected an invalid value in HEAP: type " .. type(v), 2)
end
