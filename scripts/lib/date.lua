-- Calendar dates of the proleptic Gregorian calendar, years 0000 to 9999:
-- ISO 8601 parsing and formatting, day arithmetic and weekdays. Pure
-- arithmetic on day numbers (days since 1970-01-01); there is no clock.

local date = {}
local Date = {}
Date.__index = Date

local MIN_YEAR, MAX_YEAR = 0, 9999

function date.is_leap(year)
    return year % 4 == 0 and (year % 100 ~= 0 or year % 400 == 0)
end

local month_lengths = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}

function date.days_in_month(year, month)
    if month == 2 and date.is_leap(year) then return 29 end
    return month_lengths[month]
end

local function whole(n) return math.type(n) and math.tointeger(n) end

local function valid(year, month, day)
    if not (whole(year) and whole(month) and whole(day)) then return false end
    if year < MIN_YEAR or year > MAX_YEAR or month < 1 or month > 12 then return false end
    return day >= 1 and day <= date.days_in_month(year, month)
end

-- Years start in March here, so the leap day ends the year.
local function days_from_civil(year, month, day)
    if month <= 2 then year = year - 1 end
    local era = year // 400
    local year_of_era = year - era * 400
    local shifted_month = (month + 9) % 12
    local day_of_year = (153 * shifted_month + 2) // 5 + day - 1
    local day_of_era = year_of_era * 365 + year_of_era // 4 - year_of_era // 100 + day_of_year
    return era * 146097 + day_of_era - 719468
end

local function civil_from_days(days)
    local z = days + 719468
    local era = z // 146097
    local day_of_era = z - era * 146097
    local year_of_era = (day_of_era - day_of_era // 1460 + day_of_era // 36524 -
                         day_of_era // 146096) // 365
    local day_of_year = day_of_era - (365 * year_of_era + year_of_era // 4 - year_of_era // 100)
    local shifted_month = (5 * day_of_year + 2) // 153
    local day = day_of_year - (153 * shifted_month + 2) // 5 + 1
    local month = (shifted_month + 2) % 12 + 1
    local year = year_of_era + era * 400
    if month <= 2 then year = year + 1 end
    return year, month, day
end

local function make(year, month, day)
    return setmetatable({year = year, month = month, day = day}, Date)
end

function date.new(year, month, day)
    if not valid(year, month, day) then
        error("invalid date: " .. tostring(year) .. "-" .. tostring(month) .. "-" ..
                  tostring(day), 2)
    end
    return make(math.tointeger(year), math.tointeger(month), math.tointeger(day))
end

local FIRST_DAY = days_from_civil(MIN_YEAR, 1, 1)
local LAST_DAY = days_from_civil(MAX_YEAR, 12, 31)

local function from_days(days, level)
    local n = whole(days)
    if not n or n < FIRST_DAY or n > LAST_DAY then
        error("date out of range: day " .. tostring(days), level + 1)
    end
    return make(civil_from_days(n))
end

function date.from_days(days) return from_days(days, 2) end

-- Calendar dates, extended (2024-02-29) or basic (20240229).
function date.parse(text)
    local year, month, day
    if type(text) == "string" then
        year, month, day = string.match(text, "^(%d%d%d%d)%-(%d%d)%-(%d%d)$")
        if not year then year, month, day = string.match(text, "^(%d%d%d%d)(%d%d)(%d%d)$") end
    end
    year, month, day = tonumber(year), tonumber(month), tonumber(day)
    if not year or not valid(year, month, day) then
        error("invalid ISO 8601 date: " .. tostring(text), 2)
    end
    return make(year, month, day)
end

function Date:days() return days_from_civil(self.year, self.month, self.day) end

function Date:add_days(n)
    if not whole(n) then error("add_days needs a whole number of days", 2) end
    return from_days(self:days() + math.tointeger(n), 2)
end

-- ISO numbering: Monday is 1, Sunday 7 (1970-01-01 was a Thursday).
function Date:weekday() return (self:days() + 3) % 7 + 1 end

function Date:yearday() return self:days() - days_from_civil(self.year, 1, 1) + 1 end

function Date:format(basic)
    local pattern = basic and "%04d%02d%02d" or "%04d-%02d-%02d"
    return string.format(pattern, self.year, self.month, self.day)
end

Date.__tostring = Date.format
Date.__eq = function(a, b) return a:days() == b:days() end
Date.__lt = function(a, b) return a:days() < b:days() end
Date.__le = function(a, b) return a:days() <= b:days() end

-- The difference of two dates is a number of days.
Date.__sub = function(a, b)
    if getmetatable(a) ~= Date or getmetatable(b) ~= Date then
        error("only two dates can be subtracted", 2)
    end
    return a:days() - b:days()
end

date.is_date = function(v) return getmetatable(v) == Date end

return date
