#!/usr/bin/env bash
# A registry issues Alice a credential; a gatekeeper checks that she holds one.
#
# Every party runs korrin on its own. A run reads its keys (-k) and its data
# (-a) as JSON documents, runs a Korscript program (-z, here on standard
# input) and prints one JSON document, which the next party takes as input.
#
# The credential is signed blindly: the registry never sees Alice's secret
# attribute, only a commitment to it with a proof that she knows what it
# commits to. Alice then proves that she holds a credential of the registry
# without showing it: every proof is re-randomised, so two proofs of the same
# credential cannot be linked, and the gatekeeper needs nothing but the
# registry's published verification key.
#
# Usage: examples/credential_flow.sh [path/to/korrin]     (default out/build/korrin)
#        SHOW_DOCUMENTS=1 examples/credential_flow.sh     also prints every document,
#                                                         private keys included
set -euo pipefail
# korrin, $work, party, merge and fields_of live in examples/lib.bash.
source "$(dirname "$0")/lib.bash" "$@"
output_width=24 # the widest document name: registry-signature.json

echo "A credential from the Registry, proven by Alice to the Gatekeeper"

# 1. The Registry creates its issuer key pair: the signing key (x, y) stays
# with it; the verification key (alpha, beta) is for everyone.
party "1. Registry creates its issuer keys" registry-keys.json <<'KOR'
rule check version 1.0.0
Scenario 'credential': the Registry creates its issuer keys
Given I am 'Registry'
When I create the issuer keypair
Then print my 'issuer_keypair'
KOR

# 2. The Registry publishes its verification key under its name.
party "2. Registry publishes its verifier" registry-verifier.json -k "$work/registry-keys.json" <<'KOR'
rule check version 1.0.0
Scenario 'credential': the Registry publishes its verification key
Given I am 'Registry'
Given I have my 'issuer_keypair'
Then print my 'verifier' from 'issuer_keypair'
KOR

# 3. Alice creates her credential key pair; her private key is the secret
# that her credential will be about. The document never leaves her.
party "3. Alice creates her credential keys" alice-keys.json <<'KOR'
rule check version 1.0.0
Scenario 'credential': Alice creates her credential keys
Given I am 'Alice'
When I create the credential keypair
Then print my 'credential_keypair'
KOR

# 4. Alice asks for a credential: a commitment to her secret, the point h
# hashed from that commitment times her secret, encrypted under her public
# key, and a proof tying them all together.
party "4. Alice requests a credential" alice-request.json -k "$work/alice-keys.json" <<'KOR'
rule check version 1.0.0
Scenario 'credential': Alice requests a credential
Given I am 'Alice'
Given I have my 'credential_keypair'
When I create the credential request
Then print the 'credential_request'
KOR

# 5. The Registry signs h through the ciphertext without learning the
# secret; it hashes h from the commitment itself, and its reply is
# re-randomised, so that no request draws anything about its key out of it.
# Loading the request checks its proof: a changed request is refused here. The signature goes back to Alice with the Registry's verifier.
party "5. Registry signs the request blindly" registry-signature.json \
    -k "$work/registry-keys.json" -a "$work/alice-request.json" <<'KOR'
rule check version 1.0.0
Scenario 'credential': the Registry signs Alice's request
Given I am 'Registry'
Given I have my 'issuer_keypair'
Given I have a 'credential_request'
When I create the credential signature
Then print the 'credential_signature'
Then print the 'verifier'
KOR

# 6. Alice decrypts the blind signature with her private key: that is her
# credential. She keeps it with her key pair.
party "6. Alice assembles her credential" alice-wallet.json \
    -k "$work/alice-keys.json" -a "$work/registry-signature.json" <<'KOR'
rule check version 1.0.0
Scenario 'credential': Alice assembles her credential
Given I am 'Alice'
Given I have my 'credential_keypair'
Given I have a 'credential_signature'
When I create the credentials
Then print my 'credentials'
Then print my 'credential_keypair'
KOR

# 7. Alice proves that she holds a credential of the Registry. The proof
# shows neither the credential nor her secret. The Registry's published key
# is among her keys, with her wallet.
merge alice-keyring.json alice-wallet.json registry-verifier.json
party "7. Alice proves her credential" alice-proof.json -k "$work/alice-keyring.json" <<'KOR'
rule check version 1.0.0
Scenario 'credential': Alice proves that she holds a credential
Given I am 'Alice'
Given I have my 'credential_keypair'
Given I have my 'credentials'
Given I have a 'verifier' in 'Registry'
When I aggregate the verifiers
When I create the credential proof
Then print the 'credential_proof'
KOR

# 8. The Gatekeeper checks the proof with the Registry's published key only.
# That key is one of its own keys (-k): a key that came with the proof (-a)
# would prove nothing, since whoever made the proof could have chosen it.
party "8. Gatekeeper checks the proof" gatekeeper.json \
    -k "$work/registry-verifier.json" -a "$work/alice-proof.json" <<'KOR'
rule check version 1.0.0
Scenario 'credential': the Gatekeeper checks Alice's proof
Given I have a 'credential_proof'
Given I have a 'verifier' in 'Registry'
When I aggregate the verifiers
When I verify the credential proof
Then print 'verified'
KOR

echo "Gatekeeper: $(cat "$work/gatekeeper.json")"
