-- The inspection printer: renders any value, nested tables of our objects
-- above all, as readable text, and turns such tables into plain tables of
-- encoded texts for the encoders.

local inspect = {}

local luatype = luatype or type
local type = type
local rawpairs = lua_pairs or pairs

inspect.KEY = setmetatable({}, {__tostring = function() return "inspect.KEY" end})
inspect.METATABLE = setmetatable({}, {__tostring = function() return "inspect.METATABLE" end})

-- Texts ---------------------------------------------------------------------

local short_escapes = {
    ["\a"] = "\\a", ["\b"] = "\\b", ["\f"] = "\\f", ["\n"] = "\\n",
    ["\r"] = "\\r", ["\t"] = "\\t", ["\v"] = "\\v",
}

-- Other control characters become their decimal code; three digits keep a
-- following digit from being read as part of the code.
local function escape_control(char, following)
    local short = short_escapes[char]
    if short then return short .. following end
    local code = string.byte(char)
    if following ~= "" and string.find(following, "^%d") then
        return string.format("\\%03d", code) .. following
    end
    return "\\" .. code .. following
end

local function escape(text)
    text = string.gsub(text, "\\", "\\\\")
    return (string.gsub(text, "([%c])(%d?)", function(char, following)
        if string.byte(char) > 31 then return nil end
        return escape_control(char, following)
    end))
end

local function quote(text)
    if string.find(text, '"', 1, true) and not string.find(text, "'", 1, true) then
        return "'" .. text .. "'"
    end
    return '"' .. string.gsub(text, '"', '\\"') .. '"'
end

local function is_identifier(key)
    return luatype(key) == "string" and string.find(key, "^[_%a][_%a%d]*$") ~= nil
end

-- Key order -----------------------------------------------------------------

local type_rank = {
    number = 1, boolean = 2, string = 3, table = 4, ["function"] = 5, userdata = 6, thread = 7,
}

local function key_before(a, b)
    local ta, tb = type(a), type(b)
    if ta == tb and (ta == "number" or ta == "string") then return a < b end
    local ra, rb = type_rank[ta], type_rank[tb]
    if ra and rb then return ra < rb end
    if ra then return true end
    if rb then return false end
    return ta < tb
end

local function sequence_length(t)
    local n = 0
    while rawget(t, n + 1) ~= nil do n = n + 1 end
    return n
end

local function is_sequence_key(k, n)
    return math.type(k) == "integer" and k >= 1 and k <= n
end

local function other_keys(t, n)
    local keys = {}
    for k in rawpairs(t) do
        if not is_sequence_key(k, n) then keys[#keys + 1] = k end
    end
    table.sort(keys, key_before)
    return keys
end

-- Appearances ---------------------------------------------------------------

local function count_appearances(v, counts)
    if luatype(v) ~= "table" then return end
    if counts[v] then
        counts[v] = counts[v] + 1
        return
    end
    counts[v] = 1
    for k, value in rawpairs(v) do
        count_appearances(k, counts)
        count_appearances(value, counts)
    end
    count_appearances(getmetatable(v), counts)
end

-- Processing ----------------------------------------------------------------

local function extend(path, ...)
    local longer = {}
    for i = 1, #path do longer[i] = path[i] end
    for _, part in ipairs({...}) do longer[#longer + 1] = part end
    return longer
end

-- Shared and cyclic tables keep their shape: each table is copied once.
local function process_recursive(process, item, path, visited)
    if item == nil then return nil end
    if visited[item] ~= nil then return visited[item] end
    local processed = process(item, path)
    if luatype(processed) ~= "table" then return processed end
    local copy = {}
    visited[item] = copy
    for k, v in rawpairs(processed) do
        local key = process_recursive(process, k, extend(path, k, inspect.KEY), visited)
        if key ~= nil then
            copy[key] = process_recursive(process, v, extend(path, key), visited)
        end
    end
    local mt = process_recursive(process, getmetatable(processed),
                                 extend(path, inspect.METATABLE), visited)
    if luatype(mt) == "table" then setmetatable(copy, mt) end
    return copy
end

-- Rendering -----------------------------------------------------------------

local Inspector = {}
Inspector.__index = Inspector

function Inspector:puts(...)
    local buffer = self.buffer
    for _, piece in ipairs({...}) do buffer[#buffer + 1] = tostring(piece) end
end

function Inspector:tabify()
    self:puts(self.newline, string.rep(self.indent, self.level))
end

function Inspector:id(v)
    local id = self.ids[v]
    if id then return id end
    local tname = type(v)
    id = (self.highest[tname] or 0) + 1
    self.highest[tname] = id
    self.ids[v] = id
    return id
end

local function octet_of(v)
    if type(v) == "korrin.octet" then return v end
    return v:octet()
end

-- Our objects: a label with the size of the bytes shown, then the bytes in
-- the exporter's encoding.
local object_labels = {
    ["korrin.octet"] = "octet",
    ["korrin.big"] = "int",
    ["korrin.ecp"] = "ecp",
    ["korrin.ecp2"] = "ecp2",
    ["korrin.fp12"] = "fp12",
}

local function is_point(tname) return tname == "korrin.ecp" or tname == "korrin.ecp2" end

-- Objects without a byte form (hash states, for one) render like any other
-- foreign value instead of failing the whole rendering.
local function has_byte_form(v, tname)
    if tname == "korrin.octet" then return true end
    local mt = debug.getmetatable(v)
    return luatype(mt) == "table" and rawget(mt, "octet") ~= nil
end

function Inspector:put_object(v, tname)
    if is_point(tname) and v:isinf() then
        self:puts("ecp[...] (Infinity)")
        return
    end
    local bytes = octet_of(v)
    local label = object_labels[tname]
    if label then self:puts(label, "[", #bytes, "] ") end
    self:puts(self.exporter(bytes))
end

local function tostring_of_table(t, mt)
    if luatype(mt) ~= "table" or luatype(rawget(mt, "__tostring")) ~= "function" then return nil end
    local ok, text = pcall(rawget(mt, "__tostring"), t)
    if not ok then text = "error: " .. tostring(text) end
    if luatype(text) == "string" and text ~= "" then return text end
    return nil
end

function Inspector:put_key(k)
    if is_identifier(k) then
        self:puts(k)
    else
        self:puts("[")
        self:put_value(k)
        self:puts("]")
    end
end

function Inspector:put_contents(t, n, keys, mt)
    local described = tostring_of_table(t, mt)
    if described then
        self:puts(" -- ", escape(described))
        if n > 0 then self:tabify() end
    end
    local count = 0
    for i = 1, n do
        if count > 0 then self:puts(",") end
        self:puts(" ")
        self:put_value(rawget(t, i))
        count = count + 1
    end
    for _, k in ipairs(keys) do
        if count > 0 then self:puts(",") end
        self:tabify()
        self:put_key(k)
        self:puts(" = ")
        self:put_value(rawget(t, k))
        count = count + 1
    end
    if luatype(mt) == "table" then
        if count > 0 then self:puts(",") end
        self:tabify()
        self:puts("<metatable> = ")
        self:put_value(mt)
    end
end

function Inspector:put_table(t)
    if t == inspect.KEY or t == inspect.METATABLE then
        self:puts(tostring(t))
        return
    end
    if self.ids[t] then
        self:puts("<table ", self.ids[t], ">")
        return
    end
    if self.level >= self.depth then
        self:puts("{...}")
        return
    end
    if (self.appearances[t] or 0) > 1 then self:puts("<", self:id(t), ">") end
    local n = sequence_length(t)
    local keys = other_keys(t, n)
    local mt = getmetatable(t)
    self:puts("{")
    self.level = self.level + 1
    self:put_contents(t, n, keys, mt)
    self.level = self.level - 1
    if #keys > 0 or luatype(mt) == "table" then
        self:tabify()
    elseif n > 0 then
        self:puts(" ")
    end
    self:puts("}")
end

function Inspector:put_value(v)
    local t = luatype(v)
    if t == "string" then
        self:puts(quote(escape(v)))
    elseif t == "number" or t == "boolean" or t == "nil" then
        self:puts(tostring(v))
    elseif t == "table" then
        local length = rawlen(v)
        if length > 0 then self:puts("[", length, "] ") end
        self:put_table(v)
    elseif iskor(type(v)) and has_byte_form(v, type(v)) then
        self:put_object(v, type(v))
    else
        self:puts("<", type(v), " ", self:id(v), ">")
    end
end

local function schema_exporter() return "" end

local function default_exporter(bytes) return export_obj(bytes) end

function inspect.inspect(root, options)
    options = options or {}
    if options.process then root = process_recursive(options.process, root, {}, {}) end
    local exporter = options.exporter or default_exporter
    if options.schema then exporter = schema_exporter end
    local inspector = setmetatable({
        depth = options.depth or math.huge,
        level = 0,
        buffer = {},
        ids = {},
        highest = {},
        newline = options.newline or "\n",
        indent = options.indent or "    ",
        appearances = {},
        exporter = exporter,
    }, Inspector)
    count_appearances(root, inspector.appearances)
    inspector:put_value(root)
    return table.concat(inspector.buffer)
end

function inspect.print(root, options)
    print(inspect.inspect(root, options))
    return root
end

function inspect.warn(root, options)
    warn(inspect.inspect(root, options))
    return root
end
inspect.spy = inspect.warn

function inspect.schema(root)
    warn(inspect.inspect(root, {schema = true}))
    return root
end

function inspect.encode(item)
    if iskor(type(item)) then return export_obj(item) end
    return item
end

function inspect.process(item)
    return process_recursive(function(v) return inspect.encode(v) end, item, {}, {})
end

return setmetatable(inspect, {__call = function(_, ...) return inspect.print(...) end})
