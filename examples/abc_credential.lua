-- An anonymous credential with the ABC scheme.
--
-- A library issues Alice a membership credential without seeing it: she
-- sends a request that hides her secret attribute, the library signs it
-- blindly, and Alice alone can turn that signature into her credential.
-- She then proves at the door that she holds one; every proof looks new,
-- so two visits cannot be linked. A proof bound to an identifier (one
-- lending of one book) also yields a nullifier: the same for every proof
-- Alice makes for that identifier, so she cannot borrow the book twice,
-- and unrelated to the nullifiers of other identifiers.
--
-- Run: out/build/korrin examples/abc_credential.lua
local ABC = require('crypto_abc')

-- 1. The library creates its issuer key pair: it keeps `sign` and
--    publishes `verify`.
local library = ABC.issuer_keygen()
local verifier = library.verify
print('1. The library publishes its verifier')

-- 2. Alice picks her secret and makes a request; its public key and proof
--    are computed from the secret, which stays with her.
local secret = INT.random()
local request = ABC.prepare_blind_sign(secret)
print('2. Alice requests a credential')

-- 3. The library checks the request's proof and signs blindly.
local blind = ABC.blind_sign(library.sign, request)
print('3. The library signs the request blindly')

-- 4. Alice decrypts the blind signature into her credential.
local credential = ABC.aggregate_creds(secret, { blind })
print('4. Alice assembles her credential')

-- 5. Alice proves her credential twice; the door checks both proofs, which
--    share no value.
local first = ABC.prove_cred(verifier, credential, secret)
local second = ABC.prove_cred(verifier, credential, secret)
ABC.verify_cred(verifier, first)
ABC.verify_cred(verifier, second)
print('5. The door accepts two proofs, unlinkable: '
    .. tostring(first.kappa ~= second.kappa and first.nu ~= second.nu))

-- A proof made without the secret does not verify.
local ok = pcall(ABC.verify_cred, verifier, ABC.prove_cred(verifier, credential, INT.random()))
print('   a proof without the secret is ' .. (ok and 'accepted' or 'refused'))

-- 6. Alice borrows a book: a proof bound to the lending's identifier, with
--    its nullifier. The desk checks it and remembers the nullifier.
local lending = OCTET.from_string('lending:the-voyage-out')
local proof, nullifier = ABC.prove_cred_uid(verifier, credential, secret, lending)
ABC.verify_cred_uid(verifier, proof, nullifier, lending)
local seen = { [nullifier:octet():hex()] = true }
print('6. The desk lends the book to a holder it cannot name')

-- 7. A second proof for the same lending carries the same nullifier: the
--    desk refuses it, while a proof for another lending carries another.
local _, again = ABC.prove_cred_uid(verifier, credential, secret, lending)
local other = OCTET.from_string('lending:night-and-day')
local _, elsewhere = ABC.prove_cred_uid(verifier, credential, secret, other)
local function desk(zeta) return seen[zeta:octet():hex()] and 'refused' or 'lent' end
print('7. Alice asks for the same book again: ' .. desk(again) .. '; for another book: '
    .. desk(elsewhere))

-- The proof of one lending, shown with another lending's identifier and the
-- nullifier Alice would have there, does not verify: the identifier and the
-- nullifier are part of what it proves.
ok = pcall(ABC.verify_cred_uid, verifier, proof, elsewhere, other)
print('   the proof of one lending moved to another is ' .. (ok and 'accepted' or 'refused'))
