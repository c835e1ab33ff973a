-- Allocation-heavy workload: many short-lived small tables and strings,
-- growing arrays and a churn of string keys, as interpreted code does.
local total = 0
for round = 1, 60 do
    local rows = {}
    for i = 1, 2000 do
        local row = { id = i, name = 'row' .. i, tags = { 'a' .. (i % 7), 'b' .. (i % 11) } }
        rows[#rows + 1] = row
    end
    local index = {}
    for _, row in ipairs(rows) do index[row.name] = row end
    for i = 1, 2000, 3 do
        local r = index['row' .. i]
        total = total + r.id + #r.tags[1]
    end
    local parts = {}
    for i = 1, 500 do parts[i] = string.format('%d:%s', i, rows[i].name) end
    total = total + #table.concat(parts, ',')
end
print(total)
