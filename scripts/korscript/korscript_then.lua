-- Then statements: copy chosen values from ACK into OUT as texts, in the
-- encoding they were imported with or in one the program names. The run
-- loop prints OUT once, after the last statement.

local leaves = require_once('kor_leaves')

-- A value converted with an output function, leaf by leaf for a table.
local function converted(value, outcast)
    if luatype(value) == 'table' then return leaves.export(value, outcast) end
    return outcast(value)
end

local function default_outcast(name) return guess_outcast(check_codec(name)) end

local function present(name) return ACK[name] ~= nil end

local function inside(section, name)
    local container = ACK[section]
    if luatype(container) ~= 'table' then return nil end
    return container[name]
end

local function assert_inside(section, name)
    local message = 'Data object not found: ' .. name .. ' inside ' .. section
    KOR.assert(inside(section, name) ~= nil, message)
end

local function my_section()
    if OUT[WHO] == nil then OUT[WHO] = {} end
    return OUT[WHO]
end

Then("print ''", function(name)
    if present(name) then
        OUT[name] = converted(ACK[name], default_outcast(name))
        return
    end
    if OUT.output == nil then OUT.output = {} end
    table.insert(OUT.output, name)
end)

Then("print '' as ''", function(name, encoding)
    local outcast = guess_outcast(encoding)
    if present(name) then
        OUT[name] = converted(ACK[name], outcast)
    else
        OUT.output = outcast(name)
    end
end)

Then("print '' as '' in ''", function(name, encoding, key)
    local outcast = guess_outcast(encoding)
    if present(name) then
        OUT[key] = converted(ACK[name], outcast)
    else
        OUT[key] = outcast(name)
    end
end)

Then('print data', function()
    for name, value in pairs(ACK) do OUT[name] = converted(value, default_outcast(name)) end
end)

Then("print data as ''", function(encoding)
    local outcast = guess_outcast(encoding)
    for name, value in pairs(ACK) do OUT[name] = converted(value, outcast) end
end)

Then('print my data', function()
    Iam()
    local mine = {}
    OUT[WHO] = mine
    for name, value in pairs(ACK) do mine[name] = converted(value, default_outcast(name)) end
end)

Then("print my data as ''", function(encoding)
    Iam()
    local outcast = guess_outcast(encoding)
    local mine = {}
    OUT[WHO] = mine
    for name, value in pairs(ACK) do mine[name] = converted(value, outcast) end
end)

Then("print my ''", function(name)
    Iam()
    KOR.assert(present(name), 'Data object not found: ' .. name)
    my_section()[name] = converted(ACK[name], default_outcast(name))
end)

Then("print my '' from ''", function(name, section)
    Iam()
    KOR.assert(present(section), 'Section not found: ' .. section)
    local value = inside(section, name)
    KOR.assert(value ~= nil, 'Data object not found: ' .. name)
    my_section()[name] = converted(value, default_outcast(name))
end)

Then("print my '' as ''", function(name, encoding)
    Iam()
    KOR.assert(present(name), 'My data object not found: ' .. name)
    my_section()[name] = converted(ACK[name], guess_outcast(encoding))
end)

Then("print the ''", function(name)
    KOR.assert(present(name), 'Data object not found: ' .. name)
    OUT[name] = converted(ACK[name], default_outcast(name))
end)

Then("print the '' as ''", function(name, encoding)
    KOR.assert(present(name), 'Data object not found: ' .. name)
    OUT[name] = converted(ACK[name], guess_outcast(encoding))
end)

Then("print the '' as '' in ''", function(name, encoding, section)
    assert_inside(section, name)
    OUT[name] = converted(ACK[section][name], guess_outcast(encoding))
end)

Then("print the '' in ''", function(name, section)
    assert_inside(section, name)
    OUT[name] = converted(ACK[section][name], default_outcast(section))
end)
