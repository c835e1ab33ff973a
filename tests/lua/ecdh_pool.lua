--! conf: debug=0,memmanager=lw,memwipe=1
-- The native classes of keys, digests and ciphers inside the lightweight pool with wiping on:
-- everything they hold lives in the run's memory and is released with it.
local O = require'octet'
local ECDH = require'korrin_ecdh'
local HASH = require'korrin_hash'
local AES = require'korrin_aes'

for _ = 1, 20 do
    local alice, bob = ECDH.keygen(), ECDH.keygen()
    local sig = ECDH.sign(alice.private, 'message')
    assert(ECDH.verify(alice.public, 'message', sig))
    local key = ECDH.session(alice.private, bob.public)
    local iv = O.random(12)
    local c, t = AES.gcm_encrypt(key, O.random(1000), iv, 'header')
    assert(select(2, AES.gcm_decrypt(key, c, iv, 'header')) == t)
    local h = HASH.new('sha3_512')
    h:feed(c)
    assert(#h:yeld() == 64)
end
collectgarbage('collect')
