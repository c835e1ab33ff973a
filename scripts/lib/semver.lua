-- Version objects: MAJOR[.MINOR[.PATCH]][-PRERELEASE][+BUILD], compared by
-- precedence (the build never counts).

local semver = {}
local Version = {}

-- Digits only, and small enough for an interpreter integer; nil otherwise.
local function parse_number(digits)
    if not string.find(digits, "^%d+$") then return nil end
    return math.tointeger(tonumber(digits))
end

-- Dot-separated identifiers of letters, digits and hyphens, none empty.
local function valid_identifiers(part)
    if part == nil then return true end
    for identifier in string.gmatch(part .. ".", "([^.]*)%.") do
        if not string.find(identifier, "^[%w%-]+$") then return false end
    end
    return true
end

-- The numeric core, then "-PRERELEASE" and "+BUILD" in that order.
local function split(text)
    local core, rest = string.match(text, "^([^-+]*)(.*)$")
    local prerelease, build = string.match(rest, "^%-([^+]*)%+(.*)$")
    if not prerelease then
        prerelease = string.match(rest, "^%-([^+]*)$")
        build = string.match(rest, "^%+(.*)$")
        if rest ~= "" and not prerelease and not build then return nil end
    end
    return core, prerelease, build
end

local function parse_core(core)
    local numbers, count = {}, 0
    for part in string.gmatch(core .. ".", "([^.]*)%.") do
        count = count + 1
        numbers[count] = parse_number(part)
        if numbers[count] == nil or count > 3 then return nil end
    end
    return numbers[1], numbers[2] or 0, numbers[3] or 0
end

local function parse(text)
    if type(text) ~= "string" then return nil end
    local core, prerelease, build = split(text)
    if not core or not valid_identifiers(prerelease) or not valid_identifiers(build) then
        return nil
    end
    local major, minor, patch = parse_core(core)
    if not major then return nil end
    return setmetatable({
        major = major,
        minor = minor,
        patch = patch,
        prerelease = prerelease,
        build = build,
        original = text,
    }, Version)
end

local function identifiers(prerelease)
    local list = {}
    for identifier in string.gmatch(prerelease, "[^.]+") do
        list[#list + 1] = string.find(identifier, "^%d+$") and tonumber(identifier) or identifier
    end
    return list
end

-- -1, 0 or 1; numbers rank below words.
local function compare_identifier(a, b)
    local na, nb = type(a) == "number", type(b) == "number"
    if na ~= nb then return na and -1 or 1 end
    if a < b then return -1 end
    if b < a then return 1 end
    return 0
end

local function compare_prerelease(a, b)
    if a == b then return 0 end
    if a == nil then return 1 end
    if b == nil then return -1 end
    local ia, ib = identifiers(a), identifiers(b)
    for i = 1, math.min(#ia, #ib) do
        local c = compare_identifier(ia[i], ib[i])
        if c ~= 0 then return c end
    end
    if #ia < #ib then return -1 end
    if #ia > #ib then return 1 end
    return 0
end

local function compare(a, b)
    for _, field in ipairs({"major", "minor", "patch"}) do
        if a[field] < b[field] then return -1 end
        if a[field] > b[field] then return 1 end
    end
    return compare_prerelease(a.prerelease, b.prerelease)
end

Version.__eq = function(a, b)
    return a.major == b.major and a.minor == b.minor and a.patch == b.patch and
               a.prerelease == b.prerelease
end
Version.__lt = function(a, b) return compare(a, b) < 0 end
Version.__le = function(a, b) return a == b or compare(a, b) < 0 end

local function new_version(_, text)
    local version = parse(text)
    if not version then error("Invalid version: " .. tostring(text), 2) end
    return version
end

return setmetatable(semver, {__call = new_version})
