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

local DOCS = require_once('korrin_scheme_documents')
local ONE = INT.new(1)

-- Schemas -------------------------------------------------------------------
--
-- The field readers are those of korrin_scheme_documents, as in the
-- credential scenario; the fields of proofs are read strictly.

local function ciphertext(obj, key)
    local where = 'petition_scores'
    local pair = DOCS.section(obj, key, where)
    return { left = DOCS.g1(pair, 'left', where), right = DOCS.g1(pair, 'right', where) }
end

-- Every leaf is decoded with the input encoding on the way (KOR.get).
function petition_scores_f(obj)
    return { pos = ciphertext(obj, 'pos'), neg = ciphertext(obj, 'neg') }
end

-- The nullifiers: points that a valid signature never holds at infinity
-- (the mark of a null attribute).
local function nullifiers(obj, where)
    local list = KOR.get(obj, 'list')
    KOR.assert(luatype(list) == 'table', where .. ' field list is not a list of G1 points')
    local points = {}
    for i, value in ipairs(list) do
        KOR.assert(type(value) == 'korrin.octet', where .. ' field list is not a list of G1 points')
        points[i] = DOCS.finite(ECP.new(value), 'list', where)
    end
    return points
end

-- An owner key at infinity would make the votes under it plain.
local function petition_f(obj)
    local where = 'petition'
    local petition = {
        uid = DOCS.octet(obj, 'uid', where),
        scores = petition_scores_f(DOCS.section(obj, 'scores', where)),
    }
    if obj.owner ~= nil then petition.owner = DOCS.finite_g1(obj, 'owner', where) end
    if obj.vkeys ~= nil then petition.vkeys = verifier_f(DOCS.section(obj, 'vkeys', where)) end
    if obj.verifier ~= nil then
        petition.verifier = verifier_f(DOCS.section(obj, 'verifier', where))
    end
    if obj.list ~= nil then petition.list = nullifiers(obj, where) end
    if obj.signature ~= nil then
        local signature = DOCS.section(obj, 'signature', where)
        petition.signature = {
            r = DOCS.octet(signature, 'r', where),
            s = DOCS.octet(signature, 's', where),
        }
    end
    return petition
end

local function petition_signature_f(obj)
    local where = 'petition_signature'
    return {
        proof = credential_proof_f(DOCS.section(obj, 'proof', where)),
        uid_signature = DOCS.finite_g1(obj, 'uid_signature', where, true),
        uid_petition = DOCS.octet(obj, 'uid_petition', where),
    }
end

local function petition_tally_f(obj)
    local where = 'petition_tally'
    local dec = DOCS.section(obj, 'dec', where)
    return {
        version = DOCS.version(obj, 'version', where),
        uid = DOCS.octet(obj, 'uid', where),
        c = DOCS.scalar(obj, 'c', where),
        rx = DOCS.scalar(obj, 'rx', where),
        dec = { neg = DOCS.g1(dec, 'neg', where, true), pos = DOCS.g1(dec, 'pos', where, true) },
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

-- The issuer's key must come from KEYS (or from DATA where the program trusts
-- DATA with keys); with a petition loaded, the signature must be bound to it.
When('verify the signature proof is correct', function()
    local signature = petition_signature()
    local vk = verifiers()
    KOR.check_key_origin("the issuer's verifier", vk)
    if ACK.petition ~= nil then
        KOR.assert(signature.uid_petition == petition().uid,
            'Petition signature is for another petition')
    end
    KOR.assert(COCONUT.verify_cred_petition(vk, signature.proof,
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
    KOR.check_key_origin("the petition owner's key", p.owner)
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
    KOR.assert(p.owner == nil or p.owner == keypair.public,
        'Petition tally: the credential keypair is not that of the petition owner')
    local tally = COCONUT.prove_tally_petition(keypair.private, p.scores)
    tally.uid = p.uid
    ACK.petition_tally = tally
end)

-- A tally is counted only once its proof holds, for these scores and under
-- the owner's key: otherwise anyone could name the total by choosing the
-- decryption. The owner's key must come from KEYS (or from DATA where the
-- program trusts DATA with keys).
When('count the petition results', function()
    local p = petition()
    local tally = ACK.petition_tally
    KOR.assert(luatype(tally) == 'table', 'Tally not found')
    KOR.assert(tally.uid == p.uid, 'Tally does not correspond to petition')
    KOR.assert(p.owner, 'Petition owner not found')
    KOR.check_key_origin("the petition owner's key", p.owner)
    COCONUT.verify_tally_petition(p.scores, tally, p.owner)
    ACK.petition_results = COCONUT.count_signatures_petition(p.scores, tally).pos
end)

KOR.add_schema({
    petition_scores = petition_scores_f,
    petition = petition_f,
    petition_signature = petition_signature_f,
    petition_tally = petition_tally_f,
})
