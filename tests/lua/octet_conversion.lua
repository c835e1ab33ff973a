--! conf: debug=0
-- BIG, ECP and ECP2 values become OCTETs through their own octet method.
local O = require'octet'

-- Values of the classes that convert through their own octet method.
local values = {
    ['korrin.big'] = function() return require'big'.new(O.from_hex('0102')) end,
    ['korrin.ecp'] = function() return require'ecp'.generator() end,
    ['korrin.ecp2'] = function() return require'ecp2'.generator() end,
}

for type_name, make in pairs(values) do
    local v = make()
    local bytes = v:octet()
    assert(type(v) == type_name and O.new(v) == bytes, type_name)
    assert(O.to_hex(v) == bytes:hex())
    local mask = O.from_hex(string.rep('ff', #bytes))
    assert(O.xor(v, mask) == O.xor(bytes, mask), 'both arguments converted')
    assert(bytes == v and bytes:eq(v) and not O.from_hex('01'):eq(v), 'compared as bytes')
    local head, tail = O.chop(v, 1)
    local want_head, want_tail = O.chop(bytes, 1)
    assert(head == want_head and tail == want_tail, 'results above the converted slot')
end

-- Any other userdata is refused.
fails('cannot convert userdata to korin.octet', O.new, require'hash'.new())
