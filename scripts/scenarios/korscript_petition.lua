-- The petition scenario: holders of a credential sign a petition
-- anonymously. Each signature proves possession of a credential, carries a
-- nullifier that is the same for every signature of one holder on one
-- petition, and adds one encrypted vote to the petition's scores; only the
-- owner's key decrypts the tally from which anyone counts the signatures.
-- Loaded by a program line Scenario 'petition': ...; the credential objects
-- it works on come from the credential scenario, which the program names too.
--
-- The statements are registered before the schemas, so that naming the
-- scenario twice fails on its first sentence.

COCONUT = require_once('crypto_coconut')

local ONE = INT.new(1)

-- Typed fields of the input documents ---------------------------------------
--
-- As in the credential scenario: every field is checked for its class, and
-- points are read by ECP.new of octets, which accepts only subgroup points.

local function field(obj, key, conversion, kind, what, where)
    local value = KOR.get(obj, key, conversion)
    KOR.assert(type(value) == kind, where .. ' field ' .. key .. ' is not ' .. what)
    return value
end

local function octet_field(obj, key, where)
    return field(obj, key, nil, 'korrin.octet', 'a byte string', where)
end

local function big_field(obj, key, where)
    return field(obj, key, INT.new, 'korrin.big', 'a number', where)
end

local function g1_field(obj, key, where)
    return field(obj, key, ECP.new, 'korrin.ecp', 'a G1 point', where)
end

-- A point that a valid object never holds at infinity: an owner key (votes
-- under it would be plain) or a nullifier (the mark of a null attribute).
local function finite(point, key, where)
    KOR.assert(not point:isinf(), where .. ' field ' .. key .. ' is the point at infinity')
    return point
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

local function ciphertext(obj, key)
    local where = 'petition_scores'
    local pair = section(obj, key, where)
    return { left = g1_field(pair, 'left', where), right = g1_field(pair, 'right', where) }
end

-- Every leaf is decoded with the input encoding on the way (KOR.get).
function petition_scores_f(obj)
    return { pos = ciphertext(obj, 'pos'), neg = ciphertext(obj, 'neg') }
end

local function nullifiers(obj, where)
    local list = KOR.get(obj, 'list')
    KOR.assert(luatype(list) == 'table', where .. ' field list is not a list of G1 points')
    local points = {}
    for i, value in ipairs(list) do
        KOR.assert(type(value) == 'korrin.octet', where .. ' field list is not a list of G1 points')
        points[i] = finite(ECP.new(value), 'list', where)
    end
    return points
end

local function petition_f(obj)
    local where = 'petition'
    local petition = {
        uid = octet_field(obj, 'uid', where),
        scores = petition_scores_f(section(obj, 'scores', where)),
    }
    if obj.owner ~= nil then
        petition.owner = finite(g1_field(obj, 'owner', where), 'owner', where)
    end
    if obj.vkeys ~= nil then petition.vkeys = verifier_f(section(obj, 'vkeys', where)) end
    if obj.verifier ~= nil then petition.verifier = verifier_f(section(obj, 'verifier', where)) end
    if obj.list ~= nil then petition.list = nullifiers(obj, where) end
    if obj.signature ~= nil then
        local signature = section(obj, 'signature', where)
        petition.signature = {
            r = octet_field(signature, 'r', where),
            s = octet_field(signature, 's', where),
        }
    end
    return petition
end

local function petition_signature_f(obj)
    local where = 'petition_signature'
    return {
        proof = credential_proof_f(section(obj, 'proof', where)),
        uid_signature = finite(g1_field(obj, 'uid_signature', where), 'uid_signature', where),
        uid_petition = octet_field(obj, 'uid_petition', where),
    }
end

local function petition_tally_f(obj)
    local where = 'petition_tally'
    local dec = section(obj, 'dec', where)
    return {
        uid = octet_field(obj, 'uid', where),
        c = big_field(obj, 'c', where),
        rx = big_field(obj, 'rx', where),
        dec = { neg = g1_field(dec, 'neg', where), pos = g1_field(dec, 'pos', where) },
    }
end

-- Preconditions shared by the statements ------------------------------------

local function petition()
    KOR.assert(luatype(ACK.petition) == 'table', 'Petition not found')
    return ACK.petition
end

local function petition_signature()
    KOR.assert(luatype(ACK.petition_signature) == 'table', 'Petition signature not found')
    return ACK.petition_signature
end

local function credential_keypair()
    KOR.assert(luatype(ACK.credential_keypair) == 'table', 'Credential keypair not found')
    return ACK.credential_keypair
end

local function verifiers()
    KOR.assert(ACK.verifiers, 'Verifier of aggregated issuer keys not found')
    return ACK.verifiers
end

local function empty_scores()
    local inf = ECP.infinity()
    return { pos = { left = inf, right = inf }, neg = { left = inf, right = inf } }
end

-- Statements ----------------------------------------------------------------

When("create the petition ''", function(uid)
    local keypair = credential_keypair()
    KOR.assert(keypair.public, 'Public key not found in credential keypair')
    ACK.petition = { uid = O.from_string(uid), owner = keypair.public, scores = empty_scores() }
    KOR.CODEC.petition = {
        name = 'petition',
        encoding = CONF.output.encoding.name,
        luatype = 'table',
        kortype = 'schema',
    }
end)

When('verify the new petition to be empty', function()
    local scores = petition().scores
    KOR.assert(scores.pos.left:isinf(), 'Invalid new petition: positive left score is not zero')
    KOR.assert(scores.pos.right:isinf(), 'Invalid new petition: positive right score is not zero')
    KOR.assert(scores.neg.left:isinf(), 'Invalid new petition: negative left score is not zero')
    KOR.assert(scores.neg.right:isinf(), 'Invalid new petition: negative right score is not zero')
end)

When("create the petition signature ''", function(uid)
    local vk = verifiers()
    local keypair = credential_keypair()
    KOR.assert(keypair.private, 'Credential private key not found')
    KOR.assert(ACK.credentials, 'Signed credential not found')
    local uid_petition = O.from_string(uid)
    local proof, zeta =
        COCONUT.prove_cred_petition(vk, ACK.credentials, keypair.private, uid_petition)
    ACK.petition_signature = { proof = proof, uid_signature = zeta, uid_petition = uid_petition }
end)

When('verify the signature proof is correct', function()
    local signature = petition_signature()
    KOR.assert(COCONUT.verify_cred_petition(verifiers(), signature.proof,
        signature.uid_signature, signature.uid_petition), 'Petition signature is invalid')
end)

-- The nullifier is the petition's memory of who signed, without saying who.
-- It stands for one holder on the petition its proof is bound to only, so a
-- signature bound to another petition is no signature of this one.
When('the petition signature is not a duplicate', function()
    local p = petition()
    local signature = petition_signature()
    KOR.assert(signature.uid_petition == p.uid, 'Petition signature is for another petition')
    local list = p.list or {}
    for _, nullifier in ipairs(list) do
        KOR.assert(nullifier ~= signature.uid_signature, 'Duplicate petition signature detected')
    end
    table.insert(list, signature.uid_signature)
    p.list = list
end)

-- The collector encrypts the vote of 1 under the owner's key and checks at
-- once that it is 0 or 1.
When('the petition signature is just one more', function()
    local p = petition()
    local signature = petition_signature()
    KOR.assert(p.owner, 'Petition owner not found')
    local vote = COCONUT.prove_sign_petition(p.owner, ONE)
    KOR.assert(COCONUT.verify_sign_petition(p.owner, vote),
        'Coconut petition signature adds more than one signature')
    signature.one = vote
end)

When('add the signature to the petition', function()
    local scores = petition().scores
    local vote = petition_signature().one
    KOR.assert(vote, 'Petition signature has no vote: the petition signature is just one more')
    for _, part in ipairs({ 'pos', 'neg' }) do
        for _, side in ipairs({ 'left', 'right' }) do
            scores[part][side] = scores[part][side] + vote.scores[part][side]
        end
    end
end)

When('create a petition tally', function()
    local keypair = credential_keypair()
    KOR.assert(keypair.private, 'Private key not found in credential keypair')
    local p = petition()
    local tally = COCONUT.prove_tally_petition(keypair.private, p.scores)
    tally.uid = p.uid
    ACK.petition_tally = tally
end)

-- A tally is counted only once its proof holds: otherwise anyone could name
-- the total by choosing the decryption.
When('count the petition results', function()
    local p = petition()
    local tally = ACK.petition_tally
    KOR.assert(luatype(tally) == 'table', 'Tally not found')
    KOR.assert(tally.uid == p.uid, 'Tally does not correspond to petition')
    COCONUT.verify_tally_petition(p.scores, tally)
    ACK.petition_results = COCONUT.count_signatures_petition(p.scores, tally).pos
end)

KOR.add_schema({
    petition_scores = petition_scores_f,
    petition = petition_f,
    petition_signature = petition_signature_f,
    petition_tally = petition_tally_f,
})
