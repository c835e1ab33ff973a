-- The credential scenario: an issuer creates its keys and signs requests, a
-- holder asks for, assembles and proves possession of a credential, and a
-- verifier checks the proof. Each party runs its own program; the objects
-- travel as the documents printed by the Then statements. Loaded by a program
-- line Scenario 'credential': ...
--
-- The statements are registered before the schemas, so that naming the
-- scenario twice fails on its first sentence.

COCONUT = require_once('crypto_coconut')

local DOCS = require_once('korrin_scheme_documents')
local G1 = COCONUT.G1

-- Schemas -------------------------------------------------------------------
--
-- The field readers are those of korrin_scheme_documents; the fields of
-- proofs are read strictly (canonical bytes, responses below the group
-- order, the version of the formulas).

local function credential_keypair_f(obj)
    local where = 'credential_keypair'
    local public = DOCS.finite_g1(obj, 'public', where)
    local private = DOCS.big(obj, 'private', where)
    KOR.assert(G1 * private == public,
        'Public key does not belong to secret key in credential keypair')
    return { public = public, private = private }
end

function issuer_sign_f(obj)
    local where = 'issuer_sign'
    return { x = DOCS.big(obj, 'x', where), y = DOCS.big(obj, 'y', where) }
end

-- A key at infinity would accept any credential (beta) or none (alpha).
function verifier_f(obj)
    local where = 'verifier'
    return {
        alpha = DOCS.finite_g2(obj, 'alpha', where),
        beta = DOCS.finite_g2(obj, 'beta', where),
    }
end

local function issuer_keypair_f(obj)
    return {
        issuer_sign = issuer_sign_f(DOCS.section(obj, 'issuer_sign', 'issuer_keypair')),
        verifier = verifier_f(DOCS.section(obj, 'verifier', 'issuer_keypair')),
    }
end

local function credential_request_f(obj)
    local where = 'credential_request'
    local c = DOCS.section(obj, 'c', where)
    local pi_s = DOCS.section(obj, 'pi_s', where)
    local request = {
        c = { a = DOCS.finite_g1(c, 'a', where, true), b = DOCS.finite_g1(c, 'b', where, true) },
        pi_s = {
            version = DOCS.version(pi_s, 'version', where),
            rr = DOCS.scalar(pi_s, 'rr', where),
            rm = DOCS.scalar(pi_s, 'rm', where),
            rk = DOCS.scalar(pi_s, 'rk', where),
            c = DOCS.scalar(pi_s, 'c', where),
        },
        commit = DOCS.finite_g1(obj, 'commit', where, true),
        public = DOCS.finite_g1(obj, 'public', where, true),
    }
    KOR.assert(COCONUT.verify_pi_s(request),
        'Error in credential request: proof is invalid (verify_pi_s)')
    return request
end

local function credential_signature_f(obj)
    local where = 'credential_signature'
    return {
        h = DOCS.finite_g1(obj, 'h', where),
        b_tilde = DOCS.finite_g1(obj, 'b_tilde', where),
        a_tilde = DOCS.finite_g1(obj, 'a_tilde', where),
    }
end

local function credentials_f(obj)
    local where = 'credentials'
    return { h = DOCS.finite_g1(obj, 'h', where), s = DOCS.finite_g1(obj, 's', where) }
end

-- Checked when it is verified, not when it is loaded: the proof check
-- refuses a re-randomised credential at infinity with its own message.
function credential_proof_f(obj)
    local where = 'credential_proof'
    local pi_v = DOCS.section(obj, 'pi_v', where)
    local sigma_prime = DOCS.section(obj, 'sigma_prime', where)
    return {
        nu = DOCS.g1(obj, 'nu', where, true),
        kappa = DOCS.g2(obj, 'kappa', where, true),
        pi_v = {
            version = DOCS.version(pi_v, 'version', where),
            c = DOCS.scalar(pi_v, 'c', where),
            rm = DOCS.scalar(pi_v, 'rm', where),
            rr = DOCS.scalar(pi_v, 'rr', where),
        },
        sigma_prime = {
            h_prime = DOCS.g1(sigma_prime, 'h_prime', where, true),
            s_prime = DOCS.g1(sigma_prime, 's_prime', where, true),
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

-- The issuer's key is what the proof is checked against: it must come from
-- KEYS, or from DATA only where the program trusts DATA with keys.
When('verify the credential proof', function()
    KOR.assert(ACK.credential_proof, 'No valid credential proof found')
    KOR.assert(ACK.verifiers, 'Verifier of aggregated issuer keys not found')
    KOR.check_key_origin("the issuer's verifier", ACK.verifiers)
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
