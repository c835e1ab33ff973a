#!/usr/bin/env bash
# Alice signs a contract; Carol, a third party, checks it.
#
# Every party runs korrin on its own. A run reads its keys (-k) and its data
# (-a) as JSON documents, runs a Korscript program (-z, here on standard
# input) and prints one JSON document, which the next party takes as input.
# Alice signs the whole table (ECDSA on secp256k1 over the table's canonical
# form, the same whatever the order of its fields); Carol needs nothing but
# Alice's public key to check that not one field was changed. She keeps it
# in her KEYS (-k): her program fails rather than take a signer's key from
# DATA, which the sender of the contract wrote.
#
# Usage: examples/ecdh_signed_table.sh [path/to/korrin]     (default out/build/korrin)
#        SHOW_DOCUMENTS=1 examples/ecdh_signed_table.sh     also prints every document,
#                                                           private keys included
set -euo pipefail
# korrin, $work, party and refused live in examples/lib.bash.
source "$(dirname "$0")/lib.bash" "$@"

# Carol's program: the contract, its signature and Alice's public key in; the
# contract out, printed only when the signature is Alice's and matches.
carol_checks() {
    cat <<'KOR'
rule check version 1.0.0
Scenario 'ecdh': Carol checks the contract signed by Alice
Given I have a 'public key' from 'Alice'
Given I have a 'string dictionary' named 'contract'
Given I have a 'signature'
When I verify the 'contract' has a signature in 'signature' by 'Alice'
Then print the 'contract'
KOR
}

echo "A contract signed by Alice and checked by Carol"

# 1. Alice creates her key pair; the private key stays with her.
party "1. Alice creates her key pair" alice-keypair.json <<'KOR'
rule check version 1.0.0
Scenario 'ecdh': Alice creates her key pair
Given I am 'Alice'
When I create the keypair
Then print my data
KOR

# 2. Alice publishes her public key under her name.
party "2. Alice publishes her public key" alice-public.json -k "$work/alice-keypair.json" <<'KOR'
rule check version 1.0.0
Scenario 'ecdh': Alice publishes her public key
Given I am 'Alice'
Given I have my 'keypair'
Then print my 'public key' from 'keypair'
KOR

# 3. Alice signs the contract: a table of texts and numbers. She prints the
# contract with its signature, the document she hands to Carol.
printf '{"contract":{"seller":"Alice","buyer":"Bob","item":"bicycle, blue","price":120}}' \
    >"$work/contract.json"
party "3. Alice signs the contract" alice-signed.json \
    -k "$work/alice-keypair.json" -a "$work/contract.json" <<'KOR'
rule check version 1.0.0
Scenario 'ecdh': Alice signs the contract
Given I am 'Alice'
Given I have my 'keypair'
Given I have a 'string dictionary' named 'contract'
When I create the signature of 'contract'
Then print the 'contract'
And print the 'signature'
KOR

# 4. Carol checks the contract with Alice's public key.
carol_checks | party "4. Carol checks the signed contract" carol-checked.json \
    -k "$work/alice-public.json" -a "$work/alice-signed.json"

# 5. Someone lowers the price on the way: Carol's check refuses the contract.
sed 's/"price":120/"price":12/' "$work/alice-signed.json" >"$work/changed.json"
carol_checks | refused "5. Carol checks a contract with a new price" carol-refused.json \
    -k "$work/alice-public.json" -a "$work/changed.json"

echo "Carol accepted: $(cat "$work/carol-checked.json")"
