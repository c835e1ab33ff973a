--! conf: debug=0
-- BIG, ECP and ECP2 values become OCTETs through their own octet method.
-- Classes not loaded in this run are stood in for by an OCTET whose
-- metatable is swapped for a registry entry of that type name.
local O = require'octet'

local registry = debug.getregistry()
local octet_mt = getmetatable(O.zero(1))

-- Values of the real classes, for the runs in which they are loaded.
local real_value = {
    ['korrin.big'] = function() return require'big'.new(O.from_hex('0102')) end,
    ['korrin.ecp'] = function() return require'ecp'.generator() end,
    ['korrin.ecp2'] = function() return require'ecp2'.generator() end,
}

local function with_stand_in(type_name, octet_method, body)
    if registry[type_name] ~= nil then
        local v = real_value[type_name]()
        assert(O.new(v) == v:octet(), type_name)
        return
    end
    local mt = {octet = octet_method}
    registry[type_name] = mt
    local value = O.zero(1)
    debug.setmetatable(value, mt)
    local ok, err = pcall(body, value)
    debug.setmetatable(value, octet_mt)  -- so that the collector releases it
    registry[type_name] = nil
    assert(ok, err)
end

for _, type_name in ipairs({'korrin.big', 'korrin.ecp', 'korrin.ecp2'}) do
    with_stand_in(type_name, function() return O.from_hex('0102') end, function(v)
        assert(O.new(v):hex() == '0102', type_name)
        assert(O.to_hex(v) == '0102')
        assert(O.xor(v, O.from_hex('0303')):hex() == '0201', 'both arguments converted')
        assert(O.from_hex('0102') == v, 'an OCTET compared with the value compares bytes')
        assert(O.from_hex('0102'):eq(v) and not O.from_hex('01'):eq(v))
        local head, tail = O.chop(v, 1)
        assert(head:hex() == '01' and tail:hex() == '02', 'results above the converted slot')
    end)
    with_stand_in(type_name, function() return 'not an octet' end, function(v)
        fails('o_arg: cannot convert userdata to korin.octet', O.new, v)
    end)
    with_stand_in(type_name, nil, function(v)
        fails('o_arg: cannot convert userdata to korin.octet', O.new, v)
    end)
end

-- Any other userdata is refused.
local other = O.zero(1)
local mt = {}
debug.setmetatable(other, mt)
local ok, err = pcall(O.new, other)
debug.setmetatable(other, octet_mt)
assert(not ok and string.find(err, 'cannot convert userdata to korin.octet', 1, true), err)
