-- The credential scenario: an issuer creates its keys and signs requests, a
-- holder asks for, assembles and proves possession of a credential, and a
-- verifier checks the proof. Each party runs its own program; the objects
-- travel as the documents printed by the Then statements. Loaded by a program
-- line Scenario 'credential': ...
--
-- The statements are registered before the schemas, so that naming the
-- scenario twice fails on its first sentence.

COCONUT = require_once('crypto_coconut')

local G1 = COCONUT.G1

-- Typed fields of the input documents ---------------------------------------
--
-- KOR.get decodes a leaf with the input encoding and converts it; a number
-- leaf would pass unconverted, so every field is checked for its class. The
-- point readers are ECP.new and ECP2.new of octets, which accept only points
-- of the prime-order subgroups.

local KINDS = {
    ['korrin.ecp'] = 'a G1 point',
    ['korrin.ecp2'] = 'a G2 point',
    ['korrin.big'] = 'a number',
}

local function field(obj, key, conversion, kind, where)
    local value = KOR.get(obj, key, conversion)
    KOR.assert(type(value) == kind, where .. ' field ' .. key .. ' is not ' .. KINDS[kind])
    return value
end

local function big_field(obj, key, where) return field(obj, key, INT.new, 'korrin.big', where) end

local function g1_field(obj, key, where) return field(obj, key, ECP.new, 'korrin.ecp', where) end

local function g2_field(obj, key, where) return field(obj, key, ECP2.new, 'korrin.ecp2', where) end

-- A point that a valid object never holds at infinity.
local function finite(point, key, where)
    KOR.assert(not point:isinf(), where .. ' field ' .. key .. ' is the point at infinity')
    return point
end

local function finite_g1_field(obj, key, where)
    return finite(g1_field(obj, key, where), key, where)
end

local function finite_g2_field(obj, key, where)
    return finite(g2_field(obj, key, where), key, where)
end

-- A nested object of the document, present and a table, as it stands: its
-- leaves are decoded once, by the field readers.
local function section(obj, key, where)
    local value = luatype(obj) == 'table' and obj[key] or nil
    KOR.assert(value ~= nil, 'Key not found in object conversion: ' .. key)
    KOR.assert(luatype(value) == 'table', where .. ' field ' .. key .. ' is not an object')
    return value
end

-- Schemas -------------------------------------------------------------------

local function credential_keypair_f(obj)
    local where = 'credential_keypair'
    local public = finite_g1_field(obj, 'public', where)
    local private = big_field(obj, 'private', where)
    KOR.assert(G1 * private == public,
        'Public key does not belong to secret key in credential keypair')
    return { public = public, private = private }
end

function issuer_sign_f(obj)
    local where = 'issuer_sign'
    return { x = big_field(obj, 'x', where), y = big_field(obj, 'y', where) }
end

-- A key at infinity would accept any credential (beta) or none (alpha).
function verifier_f(obj)
    local where = 'verifier'
    return {
        alpha = finite_g2_field(obj, 'alpha', where),
        beta = finite_g2_field(obj, 'beta', where),
    }
end

local function issuer_keypair_f(obj)
    return {
        issuer_sign = issuer_sign_f(section(obj, 'issuer_sign', 'issuer_keypair')),
        verifier = verifier_f(section(obj, 'verifier', 'issuer_keypair')),
    }
end

local function credential_request_f(obj)
    local where = 'credential_request'
    local c = section(obj, 'c', where)
    local pi_s = section(obj, 'pi_s', where)
    local request = {
        c = { a = finite_g1_field(c, 'a', where), b = finite_g1_field(c, 'b', where) },
        pi_s = {
            rr = big_field(pi_s, 'rr', where),
            rm = big_field(pi_s, 'rm', where),
            rk = big_field(pi_s, 'rk', where),
            c = big_field(pi_s, 'c', where),
        },
        commit = finite_g1_field(obj, 'commit', where),
        public = finite_g1_field(obj, 'public', where),
    }
    KOR.assert(COCONUT.verify_pi_s(request),
        'Error in credential request: proof is invalid (verify_pi_s)')
    return request
end

local function credential_signature_f(obj)
    local where = 'credential_signature'
    return {
        h = finite_g1_field(obj, 'h', where),
        b_tilde = finite_g1_field(obj, 'b_tilde', where),
        a_tilde = finite_g1_field(obj, 'a_tilde', where),
    }
end

local function credentials_f(obj)
    local where = 'credentials'
    return { h = finite_g1_field(obj, 'h', where), s = finite_g1_field(obj, 's', where) }
end

-- Checked when it is verified, not when it is loaded: the proof check
-- refuses a re-randomised credential at infinity with its own message.
function credential_proof_f(obj)
    local where = 'credential_proof'
    local pi_v = section(obj, 'pi_v', where)
    local sigma_prime = section(obj, 'sigma_prime', where)
    return {
        nu = g1_field(obj, 'nu', where),
        kappa = g2_field(obj, 'kappa', where),
        pi_v = {
            c = big_field(pi_v, 'c', where),
            rm = big_field(pi_v, 'rm', where),
            rr = big_field(pi_v, 'rr', where),
        },
        sigma_prime = {
            h_prime = g1_field(sigma_prime, 'h_prime', where),
            s_prime = g1_field(sigma_prime, 's_prime', where),
        },
    }
end

-- Preconditions shared by the statements ------------------------------------

-- The holder's private key: the key pair must be there, and hold it.
local function credential_private_key(missing_private)
    local keypair = ACK.credential_keypair
    KOR.assert(luatype(keypair) == 'table', 'Credential keypair not found')
    KOR.assert(keypair.private ~= nil, missing_private)
    return keypair.private
end

-- Statements ----------------------------------------------------------------

When('create the credential keypair', function()
    local private = INT.random()
    ACK.credential_keypair = { private = private, public = G1 * private }
end)

When("create the credential keypair with secret key ''", function(name)
    KOR.assert(ACK[name] ~= nil, 'Secret key not found: ' .. name)
    local private = INT.new(ACK[name])
    ACK.credential_keypair = { private = private, public = G1 * private }
end)

When('create the issuer keypair', function()
    local sk, vk = COCONUT.ca_keygen()
    ACK.issuer_keypair = { issuer_sign = sk, verifier = vk }
end)

When('create the credential request', function()
    local private = credential_private_key('Private key not found in credential keypair')
    ACK.credential_request = COCONUT.prepare_blind_sign(ACK.credential_keypair.public, private)
end)

-- The identity only guards the statement: an issuer names itself.
When('create the credential signature', function()
    KOR.assert(WHO, 'Issuer is not known')
    KOR.assert(ACK.credential_request, 'No valid signature request found.')
    local keypair = ACK.issuer_keypair
    KOR.assert(luatype(keypair) == 'table' and keypair.issuer_sign,
        'No valid issuer signature keys found.')
    ACK.credential_signature = COCONUT.blind_sign(keypair.issuer_sign, ACK.credential_request)
    ACK.verifier = keypair.verifier
end)

When('create the credentials', function()
    KOR.assert(ACK.credential_signature, 'Credential signature not found')
    local private = credential_private_key('Credential private key not found')
    ACK.credentials = COCONUT.aggregate_creds(private, { ACK.credential_signature })
end)

-- Copies the loaded issuer key into the key used to prove and verify; fields
-- of other names already there stay.
When('aggregate the verifiers', function()
    KOR.assert(luatype(ACK.verifier) == 'table', 'Verifier not found: no issuer key to aggregate')
    if ACK.verifiers == nil then ACK.verifiers = {} end
    for key, value in pairs(ACK.verifier) do ACK.verifiers[key] = value end
end)

When('create the credential proof', function()
    KOR.assert(ACK.verifiers, 'No issuer verification keys are selected')
    local private = credential_private_key('Credential private key not found')
    KOR.assert(ACK.credentials, 'Credentials not found')
    ACK.credential_proof = COCONUT.prove_creds(ACK.verifiers, ACK.credentials, private)
end)

When('verify the credential proof', function()
    KOR.assert(ACK.credential_proof, 'No valid credential proof found')
    KOR.assert(ACK.verifiers, 'Verifier of aggregated issuer keys not found')
    KOR.assert(COCONUT.verify_creds(ACK.verifiers, ACK.credential_proof),
        'Credential proof does not validate')
end)

KOR.add_schema({
    credential_keypair = credential_keypair_f,
    issuer_sign = issuer_sign_f,
    verifier = verifier_f,
    issuer_keypair = issuer_keypair_f,
    credential_request = credential_request_f,
    credential_signature = credential_signature_f,
    credentials = credentials_f,
    credential_proof = credential_proof_f,
    verifiers = verifier_f,
})
