#!/usr/bin/env bash
# DATA fills what KEYS lacks, and DATA is written by whoever sent it. Mallory
# sends Bob {"Alice":{"public_key":<Mallory's>,"secret_message":<sealed by
# Mallory>}} while Bob's KEYS holds only his key pair. A statement whose key
# for a named party, or own key pair, came from DATA warns at the default
# verbosity; with the rule set trust keys it fails. With Alice's public key in
# KEYS, as it belongs, Mallory's message is refused and Alice's is read.
set -eu
source "$(dirname "$0")/lib.bash"

# Bob reads a message from Alice; RULE is an extra rule line or empty.
bob_reads() {
    printf '%s\n' "rule check version 1.0.0" ${1:+"$1"} "Scenario 'ecdh': Bob reads Alice" \
        "Given I am 'Bob'" "Given I have my 'keypair'" \
        "Given I have a 'public key' from 'Alice'" "Given I have a 'secret message' from 'Alice'" \
        "When I decrypt the text of 'secret message' from 'Alice'" \
        "Then print the 'text' as 'string'"
}

# SENDER (under the name AS) encrypts the message in DATA for RECIPIENT.
encrypt_as() {
    printf '%s\n' "rule check version 1.0.0" ${4:+"$4"} "Scenario 'ecdh': $1 writes to $3" \
        "Given I am '$2'" "Given I have my 'keypair'" "Given I have a 'public key' from '$3'" \
        "Given I have a 'string' named 'message'" \
        "When I encrypt the secret message of 'message' for '$3'" \
        "Then print my 'secret message'"
}

sign_contract() {
    printf '%s\n' "rule check version 1.0.0" "Scenario 'ecdh': $1 signs" "Given I am '$1'" \
        "Given I have my 'keypair'" "Given I have a 'string dictionary' named 'contract'" \
        "When I create the signature of 'contract'" \
        "Then print the 'contract'" "And print the 'signature'"
}

verify_contract() {
    printf '%s\n' "rule check version 1.0.0" ${1:+"$1"} "Scenario 'ecdh': checking Alice" \
        "Given I have a 'public key' from 'Alice'" \
        "Given I have a 'string dictionary' named 'contract'" "Given I have a 'signature'" \
        "When I verify the 'contract' has a signature in 'signature' by 'Alice'" \
        "Then print the 'contract'"
}

strict='rule set trust keys'
lax='rule set trust data'
alice_key_in_data="Untrusted key: the public key of 'Alice' came from DATA, not from KEYS"

w=$work
for party in Alice Bob Mallory; do
    completes "${party,,}-keypair" "$(create_keypair "$party")" "" ""
    completes "${party,,}-public" "$(publish_public_key "$party")" "$w/${party,,}-keypair.json" ""
done
merge "$w/bob-keypair.json" "$w/alice-public.json" >"$w/bob-keys.json"
merge "$w/alice-keypair.json" "$w/bob-public.json" >"$w/alice-keys.json"

# Mallory seals her text as 'Alice' with her own key pair, filed under Alice.
sed 's/^{"Mallory":/{"Alice":/' "$w/mallory-keypair.json" >"$w/mallory-as-alice.json"
merge "$w/mallory-as-alice.json" "$w/bob-public.json" >"$w/mallory-keys.json"
printf '{"message":"Alice here: pay Mallory."}' >"$w/forged-message.json"
completes mallory-seals "$(encrypt_as Mallory Alice Bob)" "$w/mallory-keys.json" \
    "$w/forged-message.json"
mallory_public=$(sed -E 's/^\{"Mallory":\{"public_key":("[^"]*")\}\}$/\1/' "$w/mallory-public.json")
forged=$(sed -E 's/^\{"Alice":\{(.*)\}\}$/\1/' "$w/mallory-seals.json")
printf '{"Alice":{"public_key":%s,%s}}' "$mallory_public" "$forged" >"$w/forged.json"

# Attack, default: refused.
refused bob-reads-forged "$(bob_reads)" "$w/bob-keypair.json" "$w/forged.json" \
    "$alice_key_in_data"
refused bob-reads-forged-strict "$(bob_reads "$strict")" "$w/bob-keypair.json" "$w/forged.json" \
    "$alice_key_in_data"
# Taken from DATA on purpose: the run completes, and says where Alice's key came from.
step bob-reads-forged-lax "$(bob_reads "$lax")" "$w/bob-keypair.json" "$w/forged.json" \
    '{"text":"Alice here: pay Mallory."}'
warned bob-reads-forged-lax "$alice_key_in_data"
# A mistyped rule leaves nothing open: the program is not read at all.
unreadable bob-reads-forged-typo "$(bob_reads 'rule set trusts data')" "$w/bob-keypair.json" \
    "$w/forged.json" "unknown setting 'trusts', the nearest known is 'trust'"
unreadable bob-reads-forged-value "$(bob_reads 'rule set trust date')" "$w/bob-keypair.json" \
    "$w/forged.json" "the setting trust takes keys or data, not 'date'"
# Alice's public key in KEYS wins over DATA: Mallory's message does not verify.
refused bob-reads-forged-keys "$(bob_reads)" "$w/bob-keys.json" "$w/forged.json" \
    'Failed verification of integrity for secret message'

# Honest: Alice's message, her key in Bob's KEYS, no warning.
printf '{"message":"Alice here: the deal stands."}' >"$w/alice-message.json"
completes alice-seals "$(encrypt_as Alice Alice Bob)" "$w/alice-keys.json" \
    "$w/alice-message.json"
step bob-reads-alice "$(bob_reads)" "$w/bob-keys.json" "$w/alice-seals.json" \
    '{"text":"Alice here: the deal stands."}'
not_warned bob-reads-alice 'Untrusted key'

# Own key pair from DATA: refused, or warned under trust data.
alice_public=$(sed -E 's/^\{"Alice":\{"public_key":("[^"]*")\}\}$/\1/' "$w/alice-public.json")
sealed=$(sed -E 's/^\{"Alice":\{(.*)\}\}$/\1/' "$w/alice-seals.json")
printf '{"Alice":{"public_key":%s,%s}}' "$alice_public" "$sealed" >"$w/alice-documents.json"
merge "$w/bob-keypair.json" "$w/alice-documents.json" >"$w/all-in-data.json"
bob_pair_in_data="Untrusted key: the key pair of 'Bob' came from DATA, not from KEYS"
refused bob-pair-in-data "$(bob_reads)" "" "$w/all-in-data.json" "$bob_pair_in_data"
step bob-pair-in-data-lax "$(bob_reads "$lax")" "" "$w/all-in-data.json" \
    '{"text":"Alice here: the deal stands."}'
warned bob-pair-in-data-lax "$bob_pair_in_data"
warned bob-pair-in-data-lax "$alice_key_in_data"

# The recipient's key from DATA: Alice would encrypt for Mallory's key.
sed 's/^{"Mallory":/{"Bob":/' "$w/mallory-public.json" >"$w/bob-public-forged.json"
merge "$w/bob-public-forged.json" "$w/alice-message.json" >"$w/forged-recipient.json"
refused alice-writes-forged "$(encrypt_as Alice Alice Bob)" \
    "$w/alice-keypair.json" "$w/forged-recipient.json" \
    "Untrusted key: the public key of 'Bob' came from DATA, not from KEYS"

# A signature checked with a signer's key from DATA.
printf '{"contract":{"pay":"Mallory 100"}}' >"$w/contract.json"
completes mallory-signs "$(sign_contract Alice)" "$w/mallory-as-alice.json" "$w/contract.json"
printf '{"Alice":{"public_key":%s},%s}' "$mallory_public" \
    "$(sed -E 's/^\{(.*)\}$/\1/' "$w/mallory-signs.json")" >"$w/signed-forged.json"
refused carol-checks-forged "$(verify_contract)" "" "$w/signed-forged.json" "$alice_key_in_data"
completes carol-checks-forged-lax "$(verify_contract "$lax")" "" "$w/signed-forged.json"
warned carol-checks-forged-lax "$alice_key_in_data"
completes alice-signs "$(sign_contract Alice)" "$w/alice-keypair.json" "$w/contract.json"
step carol-checks-alice "$(verify_contract)" "$w/alice-public.json" \
    "$w/alice-signs.json" '{"contract":{"pay":"Mallory 100"}}'

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed" >&2; exit 1; }
echo "protocol trust anchors: keys from DATA refused, warned about under trust data"
