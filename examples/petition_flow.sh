#!/usr/bin/env bash
# Olivia starts a petition; Alice, Bob and Carol, who hold credentials of the
# Registry, sign it anonymously; a clerk collects the signatures; Olivia
# tallies and anyone counts.
#
# Every party runs korrin on its own. A run reads its keys (-k) and its data
# (-a) as JSON documents, runs a Korscript program (-z, here on standard
# input) and prints one JSON document, which the next party takes as input.
#
# A signature proves that the signer holds a credential of the Registry
# without saying which one, and carries a nullifier: the same for every
# signature of one holder on this petition, unrelated across petitions, so a
# second signature by the same holder is recognised without anyone learning
# who signed. Each accepted signature adds a vote of 1, encrypted under
# Olivia's key, to the petition's scores; only Olivia can decrypt the total,
# and her tally carries a proof that anyone checks before counting.
#
# Usage: examples/petition_flow.sh [path/to/korrin]     (default out/build/korrin)
#        SHOW_DOCUMENTS=1 examples/petition_flow.sh     also prints every document,
#                                                       private keys included
set -euo pipefail
# korrin, $work, party, refused, merge and fields_of live in examples/lib.bash.
source "$(dirname "$0")/lib.bash" "$@"
step_width=46 output_width=24 # the columns of the step lines

echo "A petition signed by three holders of a credential of the Registry"

# 1. The Registry creates its issuer keys and publishes its verifier.
party "1. Registry creates its issuer keys" registry-keys.json <<'KOR'
rule check version 1.0.0
Scenario 'credential': the Registry creates its issuer keys
Given I am 'Registry'
When I create the issuer keypair
Then print my 'issuer_keypair'
KOR
party "2. Registry publishes its verifier" registry-verifier.json -k "$work/registry-keys.json" <<'KOR'
rule check version 1.0.0
Scenario 'credential': the Registry publishes its verification key
Given I am 'Registry'
Given I have my 'issuer_keypair'
Then print my 'verifier' from 'issuer_keypair'
KOR

# 3. Each signer gets a credential as in examples/credential_flow.sh: a key
# pair, a request, the Registry's blind signature, the credential. The
# wallet holds the signer's key pair and credential and never leaves her.
credential_for() {
    local name=$1 lower
    lower=$(printf '%s' "$name" | tr '[:upper:]' '[:lower:]')
    party "3. $name creates a credential key pair" "$lower-keys.json" <<KOR
rule check version 1.0.0
Scenario 'credential': $name creates her credential keys
Given I am '$name'
When I create the credential keypair
Then print my 'credential_keypair'
KOR
    party "   $name requests a credential" "$lower-request.json" -k "$work/$lower-keys.json" <<KOR
rule check version 1.0.0
Scenario 'credential': $name requests a credential
Given I am '$name'
Given I have my 'credential_keypair'
When I create the credential request
Then print the 'credential_request'
KOR
    party "   Registry signs the request blindly" "$lower-signed.json" \
        -k "$work/registry-keys.json" -a "$work/$lower-request.json" <<'KOR'
rule check version 1.0.0
Scenario 'credential': the Registry signs a request
Given I am 'Registry'
Given I have my 'issuer_keypair'
Given I have a 'credential_request'
When I create the credential signature
Then print the 'credential_signature'
KOR
    party "   $name assembles the credential" "$lower-wallet.json" \
        -k "$work/$lower-keys.json" -a "$work/$lower-signed.json" <<KOR
rule check version 1.0.0
Scenario 'credential': $name assembles her credential
Given I am '$name'
Given I have my 'credential_keypair'
Given I have a 'credential_signature'
When I create the credentials
Then print my 'credentials'
Then print my 'credential_keypair'
KOR
}
credential_for Alice
credential_for Bob
credential_for Carol

# 4. Olivia, the owner, needs only a credential key pair: the petition's
# votes are encrypted under her public key.
party "4. Olivia creates her credential keys" olivia-keys.json <<'KOR'
rule check version 1.0.0
Scenario 'credential': Olivia creates her credential keys
Given I am 'Olivia'
When I create the credential keypair
Then print my 'credential_keypair'
KOR
party "5. Olivia creates the petition" petition-0.json -k "$work/olivia-keys.json" <<'KOR'
rule check version 1.0.0
Scenario 'credential': Olivia's key
Scenario 'petition': Olivia creates the petition
Given I am 'Olivia'
Given I have my 'credential_keypair'
When I create the petition 'more trees in the park'
Then print the 'petition'
KOR

# 6. Anyone can check that a new petition holds no votes yet.
party "6. The clerk checks the new petition" clerk-check.json -a "$work/petition-0.json" <<'KOR'
rule check version 1.0.0
Scenario 'credential': the clerk
Scenario 'petition': the clerk checks the new petition
Given I have a 'petition'
When I verify the new petition to be empty
Then print 'empty'
KOR

# 7. A signer signs with her wallet and the Registry's verifier, quoting the
# petition's identifier exactly as Olivia did.
sign() {
    local name=$1 output=$2 lower
    lower=$(printf '%s' "$name" | tr '[:upper:]' '[:lower:]')
    merge "$lower-keyring.json" "$lower-wallet.json" registry-verifier.json
    party "7. $name signs the petition" "$output" -k "$work/$lower-keyring.json" <<KOR
rule check version 1.0.0
Scenario 'credential': $name's credential
Scenario 'petition': $name signs
Given I am '$name'
Given I have my 'credential_keypair'
Given I have my 'credentials'
Given I have a 'verifier' in 'Registry'
When I aggregate the verifiers
When I create the petition signature 'more trees in the park'
Then print the 'petition_signature'
KOR
}

# 8. The clerk adds a signature: the proof must hold, the nullifier must be
# new, and the vote of 1 it encrypts must prove to be 0 or 1. The updated
# petition is the input of the next addition. The petition the clerk keeps
# (whose owner's key encrypts the votes) and the Registry's verifier are the
# clerk's keys (-k); only the signature comes as data (-a).
clerk_program() {
    cat <<'KOR'
rule check version 1.0.0
Scenario 'credential': the clerk
Scenario 'petition': the clerk adds a signature
Given I have a 'petition'
Given I have a 'petition_signature'
Given I have a 'verifier' in 'Registry'
When I aggregate the verifiers
When I verify the signature proof is correct
When the petition signature is not a duplicate
When the petition signature is just one more
When add the signature to the petition
Then print the 'petition'
KOR
}
count=0
for name in Alice Bob Carol; do
    lower=$(printf '%s' "$name" | tr '[:upper:]' '[:lower:]')
    sign "$name" "$lower-signature.json"
    merge clerk-keys.json "petition-$count.json" registry-verifier.json
    count=$((count + 1))
    party "8. The clerk adds $name's signature" "petition-$count.json" \
        -k "$work/clerk-keys.json" -a "$work/$lower-signature.json" < <(clerk_program)
done

# 9. Alice signs again: her new signature looks nothing like the first, but
# its nullifier is the same, and the clerk refuses it.
sign Alice alice-signature-2.json
merge clerk-keys.json petition-3.json registry-verifier.json
refused "9. The clerk adds Alice's second signature" petition-refused.json \
    -k "$work/clerk-keys.json" -a "$work/alice-signature-2.json" < <(clerk_program)

# 10. Olivia decrypts the total with her private key and proves that she did
# it honestly.
party "10. Olivia tallies the petition" tally.json \
    -k "$work/olivia-keys.json" -a "$work/petition-3.json" <<'KOR'
rule check version 1.0.0
Scenario 'credential': Olivia's key
Scenario 'petition': Olivia tallies
Given I am 'Olivia'
Given I have a 'petition'
Given I have my 'credential_keypair'
When I create a petition tally
Then print the 'petition_tally'
KOR

# 11. Anyone checks the tally against the petition and counts.
# The tally holds only for these scores and only under the owner's key, so
# whoever counts keeps the petition, whose owner it trusts, among its keys.
party "11. Anyone counts the signatures" results.json \
    -k "$work/petition-3.json" -a "$work/tally.json" <<'KOR'
rule check version 1.0.0
Scenario 'credential': anyone
Scenario 'petition': anyone counts
Given I have a 'petition'
Given I have a 'petition_tally'
When I count the petition results
Then print the 'petition_results'
KOR

echo "Result: $(cat "$work/results.json")"
