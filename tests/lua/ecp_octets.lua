--! conf: debug=0,memmanager=lw,rngseed=hex:4ed67cf3bb580bf60cc89d1180bdd3e42f8fca07a43888dfbd9287ed95ec6aae4ed67cf3bb580bf60cc89d1180bdd3e42f8fca07a43888dfbd9287ed95ec6aae
-- ECP.octets: the octets of an array of points, converted together, are the octets each point
-- gives on its own; refusals name what is wrong. Runs in the lightweight pool.
local G = ECP.generator()
local INF = ECP.infinity()
local P = ECP.random()

local function same_as_each(points)
    local octets = ECP.octets(points)
    assert(#octets == #points, 'one octet per point')
    for i, point in ipairs(points) do
        assert(type(octets[i]) == 'korrin.octet', 'an octet at ' .. i)
        assert(octets[i] == point:octet(), 'octet ' .. i .. ': ' .. octets[i]:hex())
        assert(ECP.new(octets[i]) == point, 'reads back at ' .. i)
    end
end

local cases = {
    {},
    { G },
    { INF },
    { INF, G, INF },
    { G, G:negative(), P + G, P * BIG.random(), G:double() },
}
for _, points in ipairs(cases) do same_as_each(points) end

-- A run of multiples of a point, made by additions.
local multiples, sum = {}, INF
for n = 1, 300 do
    sum = sum + P
    multiples[n] = sum
end
same_as_each(multiples)

fails('bad argument #1', ECP.octets, G)
fails('bad argument #1', ECP.octets)
fails('ECP.octets: element 2 is not an ECP point', ECP.octets, { G, ECP2.generator() })
fails('ECP.octets: element 1 is not an ECP point', ECP.octets, { OCTET.from_hex('02') })
fails('ECP.octets: element 3 is not an ECP point', ECP.octets, { G, G, 5 })
print('ecp octets: every batch as its points one by one')
