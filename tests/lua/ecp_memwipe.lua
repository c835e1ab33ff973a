--! conf: debug=0,memmanager=lw,memwipe=1
-- With memory wiping on, a collected ECP, ECP2 or FP12 has every stored coordinate overwritten
-- with one filler value (bytes 96 to 143 of the runtime random table, modulo p), and churn
-- through the pool leaves the live values whole.
local O = require'octet'
local B = require'big'

local p = ECP.prime()
local random_table = runtime_random256()
local filler_bytes = {}
for i = 97, 144 do filler_bytes[#filler_bytes + 1] = string.format('%02x', random_table[i]) end
local filler = B.new(O.from_hex(table.concat(filler_bytes))) % p

-- The collector's function, called by hand, shows what it leaves behind.
local function collect(object) getmetatable(object).__gc(object) end

local Q = ECP2.generator() * B.random()
collect(Q)
for _, name in ipairs({'xr', 'xi', 'yr', 'yi', 'zr', 'zi'}) do
    assert(Q[name](Q) == filler, 'ECP2 ' .. name .. ' wiped')
end

-- X = Y = Z = f reads as the affine point (f / f², f / f³).
local P = ECP.hashtopoint('wiped')
collect(P)
assert(P:x() == B.modinv(filler, p) and P:y() == B.modinv(B.modsqr(filler, p), p), 'ECP wiped')

local e = ECP2.miller(ECP2.generator(), ECP.generator())
collect(e)
assert(e:octet():hex() == string.rep(filler:octet():pad(48):hex(), 12), 'FP12 wiped')

-- Churn: garbage of all three classes is wiped and released, the live values stay.
local keep = {}
for i = 1, 16 do
    local k = B.random()
    local point, twist = ECP.generator() * k, ECP2.generator() * k
    local value = ECP2.miller(twist, point)
    keep[i] = {point, point:octet():hex(), twist, twist:octet():hex(), value, value:octet():hex()}
end
for i = 1, 3000 do
    local garbage = {ECP.generator():double(), ECP2.generator() + ECP2.generator(), e * e}
    garbage = nil
end
collectgarbage('collect')
collectgarbage('collect')
for i, entry in ipairs(keep) do
    assert(entry[1]:octet():hex() == entry[2], 'live ECP ' .. i .. ' unchanged')
    assert(entry[3]:octet():hex() == entry[4], 'live ECP2 ' .. i .. ' unchanged')
    assert(entry[5]:octet():hex() == entry[6], 'live FP12 ' .. i .. ' unchanged')
end
