-- The ECDH scenario: key pairs on the curve of the ECDH class, encryption
-- with a shared secret or with the key agreed with a peer, and signatures
-- over any heap object. Loaded by a program line Scenario 'ecdh': ...
--
-- The statements are registered before the schemas, so that naming the
-- scenario twice fails on its first sentence, like any statement set loaded
-- twice.

local DEFAULT_HEADER = 'DefaultHeader'
local IV_BYTES = 32
-- A shared secret is hashed once, without salt: shorter ones can be guessed.
local SHARED_SECRET_BYTES = 32

-- An entry of a keyring: only a table is a keyring, whatever else the heap
-- may hold under that name (a single public key, a byte string).
local function keyring_entry(ring, name)
    if luatype(ring) ~= 'table' then return nil end
    return ring[name]
end

-- The header of a new secret message: the heap's own, or the default one.
local function message_header()
    if ACK.header ~= nil then return ACK.header end
    return O.from_string(DEFAULT_HEADER)
end

-- The iv of one message: a PRF, keyed by the message key, of fresh random
-- bytes, the header and the plaintext:
--   iv = HMAC-SHA256(Kiv, r ‖ len(header) ‖ ":" ‖ header ‖ HMAC-SHA256(Kiv, plaintext))
-- with Kiv = HMAC-SHA256(key, "korrin ecdh iv") and r = 32 random bytes.
-- Without a seed r alone makes every iv fresh. Under a fixed seed r repeats
-- from run to run, and a random iv would then repeat too, letting the XOR
-- of two ciphertexts give one plaintext from the other; this iv still
-- differs for every other message or header under one key, and only the
-- same message sealed again gets the same iv (and the same ciphertext).
-- Kiv is not the AES key, and the iv, a PRF output, tells nothing of the
-- plaintext.
local IV_KEY_LABEL = 'korrin ecdh iv'
local iv_hash = nil

local function hmac(key, data)
    iv_hash = iv_hash or HASH.new('sha256')
    return iv_hash:hmac(key, data)
end

local function message_iv(key, plaintext, header)
    local iv_key = hmac(key, IV_KEY_LABEL)
    local drawn = O.random(IV_BYTES)
    local bytes = KOR.to_octet(header)
    local bound = drawn .. O.from_string(#bytes .. ":") .. bytes .. hmac(iv_key, plaintext)
    return hmac(iv_key, bound)
end

local function sealed_message(key, plaintext, header)
    header = header or message_header()
    local iv = message_iv(key, plaintext, header)
    local text, checksum = ECDH.aead_encrypt(key, plaintext, iv, header)
    return { checksum = checksum, header = header, iv = iv, text = text }
end

-- Direction headers --------------------------------------------------------
--
-- Both directions between two key pairs share one session key. A message
-- between parties carries a header naming its direction: sender and
-- recipient, or only the recipient when the sending program has no identity,
-- followed by the program's own header when it set one. The header is the
-- authenticated data, so it cannot be altered, and a message handed back to
-- its own sender under the other party's name no longer reads. Each name, and
-- the program's header, is preceded by its length, so no header reads as
-- another:
--   korrin ecdh from 3:Bob to 5:Alice
--   korrin ecdh to 5:Alice header 10:invoice 42

local FROM_PREFIX = 'korrin ecdh from '
local TO_PREFIX = 'korrin ecdh to '
local OWN_HEADER = ' header '

local function named(name) return #name .. ':' .. name end

local function direction_text(sender, recipient)
    if sender == nil then return TO_PREFIX .. named(recipient) end
    return FROM_PREFIX .. named(sender) .. ' to ' .. named(recipient)
end

-- The header of a message from own identity (when there is one) to a
-- recipient, with the heap's header after the direction.
local function header_for(recipient)
    local direction = O.from_string(direction_text(WHO, recipient))
    if ACK.header == nil then return direction end
    local own = KOR.to_octet(ACK.header)
    return direction .. O.from_string(OWN_HEADER .. #own .. ':') .. own
end

-- A length-prefixed field at position at: the field and the position after it.
local function field_at(text, at)
    local digits = string.match(text, '^(%d+):', at)
    if digits == nil or #digits > 7 then return nil end
    local from, length = at + #digits + 1, tonumber(digits)
    local field = string.sub(text, from, from + length - 1)
    if #field ~= length then return nil end
    return field, from + length
end

local function starts_at(text, at, word) return string.sub(text, at, at + #word - 1) == word end

-- The parties a header names, { sender (or nil), recipient }, or nil when it
-- is not a direction header. header is an octet: the direction is text, the
-- program's header after it may hold any bytes and is only measured.
local function parse_direction(header)
    local text, size = O.to_string(header), #header
    local sender, recipient, at
    if starts_at(text, 1, FROM_PREFIX) then
        sender, at = field_at(text, #FROM_PREFIX + 1)
        if sender == nil or not starts_at(text, at, ' to ') then return nil end
        recipient, at = field_at(text, at + 4)
    elseif starts_at(text, 1, TO_PREFIX) then
        recipient, at = field_at(text, #TO_PREFIX + 1)
    end
    if recipient == nil then return nil end
    if at <= size then
        if not starts_at(text, at, OWN_HEADER) then return nil end
        local digits = string.match(text, '^(%d+):', at + #OWN_HEADER)
        if digits == nil or at + #OWN_HEADER + #digits + tonumber(digits) ~= size then return nil end
    end
    return { sender = sender, recipient = recipient }
end

-- A message read as one from sender must name sender as its sender, or, from
-- a program without identity, name a recipient other than sender; and it
-- must name own identity, when known, as its recipient.
local function check_direction(header, sender)
    local parties = parse_direction(header)
    KOR.assert(parties ~= nil,
        "Wrong direction: the secret message names neither its sender nor its recipient")
    local from_sender
    if parties.sender ~= nil then
        from_sender = parties.sender == sender
    else
        from_sender = parties.recipient ~= sender
    end
    if WHO == nil then
        KOR.assert(from_sender, "Wrong direction: the secret message was not sent by '" .. sender .. "'")
        return
    end
    KOR.assert(from_sender and parties.recipient == WHO,
        "Wrong direction: the secret message was not sent by '" .. sender .. "' to '" .. WHO .. "'")
end

-- Trust anchors -------------------------------------------------------------
--
-- The keys that say who a party is, and own key pair, belong in KEYS.

local function own_name()
    if WHO == nil then return 'the own key pair' end
    return "the key pair of '" .. WHO .. "'"
end

-- Checks the public key a statement takes for party (when it names one) and,
-- when with_keypair is set, own key pair.
local function check_trust(party, public_key, with_keypair)
    if with_keypair then KOR.trusted_key(ACK.keypair, own_name()) end
    if party ~= nil then KOR.trusted_key(public_key, "the public key of '" .. party .. "'") end
end

-- The agreed key of own private key and a peer's public key.
local function session_key(private_key, public_key)
    local key = ECDH.session(private_key, public_key)
    return key
end

-- The public key of a sender: an object named after the sender, or the
-- sender's entry in the public keyring.
local function sender_key(name)
    local key = ACK[name]
    if key == nil then key = keyring_entry(ACK.public_key, name) end
    return key
end

local function byte_length(value)
    local kind = type(value)
    if kind == 'korrin.octet' then return #value end
    if iskor(kind) then return #value:octet() end
    return #tostring(value)
end

local function check_shared_secret(secret)
    if secret == nil or byte_length(secret) >= SHARED_SECRET_BYTES then return end
    KOR.warn('Shared secret of ' .. byte_length(secret) .. ' bytes: it is hashed once without'
        .. ' salt, so a guessable secret falls to offline guessing; use '
        .. SHARED_SECRET_BYTES .. ' random bytes')
end

-- Schemas ----------------------------------------------------------------

local function checked_public_key(key)
    KOR.assert(ECDH.pubcheck(key), 'Public key is not a valid point on curve')
    return key
end

-- Reused by other statement sets: an encoded public key, decoded and checked.
function public_key_f(obj) return checked_public_key(CONF.input.encoding.fun(obj)) end

local function keypair_f(obj)
    local public_key = checked_public_key(KOR.get(obj, 'public_key'))
    local private_key = KOR.get(obj, 'private_key')
    KOR.assert(ECDH.pubgen(private_key) == public_key,
        'Public key does not belong to secret key in keypair')
    return { public_key = public_key, private_key = private_key }
end

local function secret_message_f(obj)
    return {
        checksum = KOR.get(obj, 'checksum'),
        header = KOR.get(obj, 'header'),
        iv = KOR.get(obj, 'iv'),
        text = KOR.get(obj, 'text'),
    }
end

local function signature_f(obj) return { r = KOR.get(obj, 'r'), s = KOR.get(obj, 's') } end

-- Key pairs --------------------------------------------------------------

When('create the keypair', function()
    local pair = ECDH.keygen()
    ACK.keypair = { public_key = pair.public, private_key = pair.private }
end)

When("create the keypair with secret key ''", function(name)
    local secret = ACK[name]
    KOR.assert(secret ~= nil, 'Secret key not found: ' .. name)
    ACK.keypair = { public_key = ECDH.pubgen(secret), private_key = secret }
end)

-- Encryption with a shared secret ----------------------------------------

When("encrypt the secret message '' with ''", function(msg, sec)
    check_shared_secret(ACK[sec])
    KOR.assert(ACK[msg] ~= nil, 'Data to encrypt not found: ' .. msg)
    KOR.assert(ACK[sec] ~= nil, 'Secret used to encrypt not found: ' .. sec)
    KOR.assert(ACK.secret_message == nil, 'Cannot overwrite existing object: secret message')
    ACK.secret_message = sealed_message(KDF(ACK[sec]), ACK[msg])
end)

-- The plaintext enters the heap only once its tag has been checked.
When("decrypt the text of '' with ''", function(msg, sec)
    KOR.assert(ACK[sec] ~= nil, 'Secret used to decrypt not found: secret')
    KOR.assert(ACK[msg] ~= nil, 'Secret data to decrypt not found: secret message')
    KOR.assert(ACK.text == nil, 'Cannot overwrite existing object: text')
    local message = ACK[msg]
    local text, checksum =
        ECDH.aead_decrypt(KDF(ACK[sec]), message.text, message.iv, message.header)
    KOR.assert(checksum == message.checksum,
        'Decryption error: authentication failure, checksum mismatch')
    ACK.text = text
    ACK.checksum = checksum
end)

-- Encryption between key pairs -------------------------------------------

When("encrypt the secret message of '' for ''", function(msg, name)
    check_trust(name, keyring_entry(ACK.public_key, name), true)
    local keypair = ACK.keypair
    KOR.assert(keypair ~= nil, 'Keys not found: keypair')
    KOR.assert(keyring_entry(keypair, 'private_key') ~= nil, 'Private key not found in keypair')
    KOR.assert(ACK[msg] ~= nil, 'Data to encrypt not found: ' .. msg)
    KOR.assert(luatype(ACK.public_key) == 'table', 'Public keys not found in keyring')
    local recipient = ACK.public_key[name]
    KOR.assert(recipient ~= nil, 'Public key not found for: ' .. name)
    KOR.assert(ACK.secret_message == nil, 'Cannot overwrite existing object: secret message')
    local key = session_key(keypair.private_key, recipient)
    ACK.secret_message = sealed_message(key, ACK[msg], header_for(name))
end)

-- The message may be a keyring by sender. Its direction is checked once its
-- tag has shown the header authentic.
When("decrypt the text of '' from ''", function(msg, name)
    check_trust(name, sender_key(name), true)
    local keypair = ACK.keypair
    KOR.assert(keypair ~= nil, 'Keyring not found')
    KOR.assert(keyring_entry(keypair, 'private_key') ~= nil, 'Private key not found in keyring')
    KOR.assert(ACK[msg] ~= nil, 'Data to decrypt not found: ' .. msg)
    local sender = sender_key(name)
    KOR.assert(sender ~= nil, 'Key to decrypt not found, the public key from: ' .. name)
    local message = keyring_entry(ACK[msg], name) or ACK[msg]
    local key = session_key(keypair.private_key, sender)
    local text, checksum = ECDH.aead_decrypt(key, message.text, message.iv, message.header)
    KOR.assert(checksum == message.checksum, 'Failed verification of integrity for secret message')
    check_direction(message.header, name)
    ACK.text = text
end)

-- Signatures ---------------------------------------------------------------

When("create the signature of ''", function(doc)
    check_trust(nil, nil, true)
    local keypair = ACK.keypair
    KOR.assert(keypair ~= nil, 'Keyring not found')
    KOR.assert(keyring_entry(keypair, 'private_key') ~= nil, 'Private key not found in keyring')
    KOR.assert(ACK.signature == nil, 'Cannot overwrite existing object: signature')
    KOR.assert(ACK[doc] ~= nil, 'Object not found: ' .. doc)
    ACK.signature = ECDH.sign(keypair.private_key, KOR.signed_message(ACK[doc]))
    KOR.CODEC.signature = {
        name = 'signature',
        encoding = CONF.output.encoding.name,
        luatype = 'table',
        kortype = 'dictionary',
    }
end)

local function not_authentic(name) return 'The signature by ' .. name .. ' is not authentic' end

-- A table carries its signature in its own field, which is taken out before
-- the rest is checked; any other value is signed in the signature keyring.
When("verify the '' is signed by ''", function(msg, name)
    check_trust(name, keyring_entry(ACK.public_key, name))
    local public_key = keyring_entry(ACK.public_key, name)
    KOR.assert(public_key ~= nil, 'Public key by ' .. name .. ' not found')
    local object = ACK[msg]
    KOR.assert(object ~= nil, 'Object not found: ' .. msg)
    local signature
    if luatype(object) == 'table' then
        signature = object.signature
        KOR.assert(signature ~= nil, 'Signature by ' .. name .. ' not found')
        object.signature = nil
    else
        signature = keyring_entry(ACK.signature, name)
        KOR.assert(signature ~= nil, 'Signature by ' .. name .. ' not found')
    end
    KOR.assert(ECDH.verify(public_key, KOR.signed_message(object), signature), not_authentic(name))
end)

When("verify the '' has a signature in '' by ''", function(msg, sig, name)
    check_trust(name, keyring_entry(ACK.public_key, name))
    local public_key = keyring_entry(ACK.public_key, name)
    KOR.assert(public_key ~= nil, 'Public key by ' .. name .. ' not found')
    KOR.assert(ACK[msg] ~= nil, 'Object not found: ' .. msg)
    KOR.assert(ACK[sig] ~= nil, 'Signature not found: ' .. sig)
    KOR.assert(ECDH.verify(public_key, KOR.signed_message(ACK[msg]), ACK[sig]), not_authentic(name))
end)

KOR.add_schema({
    public_key = public_key_f,
    keypair = keypair_f,
    secret_message = secret_message_f,
    signature = signature_f,
})
