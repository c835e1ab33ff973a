-- Schnorr signatures over the pairing curve's first group.
--
-- A secret key is 32 bytes; the public key is the 48-byte x coordinate of
-- the key's point (the point with even y is meant); a signature is 80
-- bytes: the x coordinate of a nonce point and a 32-byte scalar. Every
-- signature draws a fresh nonce, so signing one message twice gives two
-- different signatures, both valid. Verify returns true or stops with the
-- reason it refuses a signature.
--
-- Run: out/build/korrin examples/schnorr_signature.lua
require('crypto_schnorr_signature')

-- 1. Alice creates her keys and publishes the public key.
local alice = key_gen()
print('1. Alice publishes a public key of ' .. #alice.pk .. ' bytes')

-- 2. She signs a message.
local message = OCTET.from_string('Pay Bob 20 coins on Friday.')
local signature = Sign(alice.sk, message)
print('2. Alice signs the message: ' .. #signature .. ' bytes')

-- 3. Bob checks the signature with Alice's public key.
print('3. Bob verifies it: ' .. tostring(Verify(alice.pk, message, signature)))

-- 4. A message changed on the way, or a signature checked against another
--    key, is refused; the error says why.
local function refusal(pk, m, sig)
    local ok, err = pcall(Verify, pk, m, sig)
    if ok then return 'accepted' end
    return 'refused (' .. string.match(tostring(err), 'Verification failed.*$') .. ')'
end
local changed = OCTET.from_string('Pay Bob 90 coins on Friday.')
print('4. The changed message is ' .. refusal(alice.pk, changed, signature))
local other = key_gen()
print('   Another key is ' .. refusal(other.pk, message, signature))

-- 5. Signing again gives another signature, which verifies too.
local again = Sign(alice.sk, message)
print('5. A second signature differs: ' .. tostring(again ~= signature)
    .. ', verifies: ' .. tostring(Verify(alice.pk, message, again)))
