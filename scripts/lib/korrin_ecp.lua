-- ECP: points of the pairing curve's first group, loaded as the global ECP.
local ecp = require('ecp')
local octet = require('octet')
local big = require('big')

-- The field prime p of the curve.
local PRIME_HEX = '5565569564ab6eb5a06dadc41fea9284a0ad462cf365a511ac31b801696124f47a8c3f298a64852bda371d6485aab0ab'

-- The digest object of the hash map, made on first use so that loading this module does not
-- depend on the hash class being opened yet.
local digest = nil
local function sha512_of(data)
    if not digest then digest = require('hash').new('sha512') end
    return digest:process(data)
end

-- Any text or value a digest accepts maps to a point, always the same one.
function ecp.hashtopoint(data) return ecp.mapit(sha512_of(data)) end

-- A point of the group from 64 fresh random bytes.
function ecp.random() return ecp.mapit(octet.random(64)) end

function ecp.prime() return big.new(octet.from_hex(PRIME_HEX)) end

return ecp
