--! conf: debug=0
-- Calendar dates: parsing, formatting, day numbers, weekdays and arithmetic.
local date = require('date')

-- Known days since 1970-01-01, ISO weekdays (Monday 1) and days of the year.
local known = {
    {'1970-01-01', 0, 4, 1}, {'2000-01-01', 10957, 6, 1}, {'2038-01-19', 24855, 2, 19},
    {'1900-01-01', -25567, 1, 1}, {'2024-02-29', 19782, 4, 60}, {'1600-03-01', -135080, 3, 61},
    {'0001-01-01', -719162, 1, 1}, {'0000-01-01', -719528, 6, 1}, {'9999-12-31', 2932896, 5, 365},
}
for _, c in ipairs(known) do
    local d = date.parse(c[1])
    assert(d:days() == c[2] and d:weekday() == c[3] and d:yearday() == c[4], c[1])
    assert(date.from_days(c[2]) == d and date.from_days(c[2]):format() == c[1], c[1])
    assert(tostring(d) == c[1] and math.type(d:days()) == 'integer', c[1])
end

-- Both ISO forms are read; the basic form is written on request.
local basic = date.parse('20240229')
assert(basic == date.parse('2024-02-29') and basic:format(true) == '20240229')
assert(basic.year == 2024 and basic.month == 2 and basic.day == 29)
assert(date.new(7, 3, 4):format() == '0007-03-04' and date.new(2024, 2.0, 29) == basic)

local bad_texts = {
    '2023-02-29', '1900-02-29', '2024-13-01', '2024-00-10', '2024-01-32', '2024-04-31', '24-01-01',
    '2024-1-01', '2024-01-01T00:00', ' 2024-01-01', '2024/01/01', '2024-0101', '', '+2024-01-01',
}
for _, text in ipairs(bad_texts) do fails('invalid ISO 8601 date: ' .. text, date.parse, text) end
fails('invalid ISO 8601 date: nil', date.parse, nil)
local bad_dates = {
    {2024, 2, 30}, {2024, 0, 1}, {10000, 1, 1}, {-1, 1, 1}, {2024, 1.5, 1}, {'2024', 1, 1},
}
for _, c in ipairs(bad_dates) do fails('invalid date: ', date.new, table.unpack(c)) end

-- Leap years and month lengths.
local leap = {
    [1900] = false, [2000] = true, [2023] = false, [2024] = true, [0] = true, [2100] = false,
}
for year, answer in pairs(leap) do assert(date.is_leap(year) == answer, 'leap ' .. year) end
assert(date.days_in_month(2024, 2) == 29 and date.days_in_month(2023, 2) == 28)
assert(date.days_in_month(2023, 4) == 30 and date.days_in_month(2023, 12) == 31)

-- Arithmetic: {start, days added, result}.
local steps = {
    {'2024-02-28', 1, '2024-02-29'}, {'2024-02-28', 2, '2024-03-01'},
    {'2023-02-28', 1, '2023-03-01'}, {'2023-12-31', 1, '2024-01-01'},
    {'2024-03-01', -1, '2024-02-29'}, {'2000-01-01', -1, '1999-12-31'},
    {'2000-01-01', 366, '2001-01-01'}, {'1970-01-01', 24855, '2038-01-19'},
    {'2024-05-05', 0, '2024-05-05'},
}
for _, c in ipairs(steps) do
    local d = date.parse(c[1])
    local moved = d:add_days(c[2])
    assert(moved:format() == c[3] and moved - d == c[2], c[1] .. ' + ' .. c[2])
    assert(d:format() == c[1], 'dates do not change in place')
end
fails('date out of range', date.parse('9999-12-31').add_days, date.parse('9999-12-31'), 1)
fails('date out of range', date.parse('0000-01-01').add_days, date.parse('0000-01-01'), -1)
fails('add_days needs a whole number of days', date.parse('2024-01-01').add_days,
      date.parse('2024-01-01'), 0.5)
fails('date out of range', date.from_days, 2932897)
fails('only two dates can be subtracted', function() return date.parse('2024-01-01') - 1 end)

-- Ordering.
local a, b = date.parse('2024-01-31'), date.parse('2024-02-01')
assert(a < b and a <= b and b > a and not (b < a) and a ~= b and a <= date.parse('2024-01-31'))
assert(date.is_date(a) and not date.is_date({year = 2024, month = 1, day = 31}))

-- Day numbers against a plain calendar counter, around the century edges and the last day.
local function next_day(y, m, d)
    d = d + 1
    if d > date.days_in_month(y, m) then d, m = 1, m + 1 end
    if m > 12 then m, y = 1, y + 1 end
    return y, m, d
end
local starts = {{0, 1, 1}, {1599, 12, 1}, {1899, 1, 1}, {1969, 1, 1}, {2099, 1, 1}, {9997, 10, 23}}
for _, start in ipairs(starts) do
    local y, m, d = table.unpack(start)
    local n = date.new(y, m, d):days()
    for _ = 1, 800 do
        local from = date.from_days(n)
        assert(from.year == y and from.month == m and from.day == d, 'day ' .. n)
        assert(date.new(y, m, d):days() == n, 'days of ' .. from:format())
        y, m, d = next_day(y, m, d)
        n = n + 1
    end
end
