-- ECP2: points of the pairing curve's second group and the pairing, loaded as the globals ECP2
-- and PAIR. The pairing's values belong to the class fp12, opened here.
local ecp2 = require('ecp2')
local octet = require('octet')
require('fp12')

-- The digest object of the hash map, made on first use so that loading this module does not
-- depend on the hash class being opened yet.
local digest = nil
local function sha512_of(data)
    if not digest then digest = require('hash').new('sha512') end
    return digest:process(data)
end

-- Any text or value a digest accepts maps to a point, always the same one.
function ecp2.hashtopoint(data) return ecp2.mapit(sha512_of(data)) end

-- A point of the group from 64 fresh random bytes.
function ecp2.random() return ecp2.mapit(octet.random(64)) end

return ecp2
