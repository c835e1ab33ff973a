#!/usr/bin/env bash
# Alice and Bob create key pairs, publish their public keys, and encrypt for
# each other with the key agreed between a private key and the peer's public
# key. Every run has a fixed seed of its own, so every document is known
# exactly. A changed ciphertext or tag, or a reader who is not the recipient,
# fails with the integrity message.
set -eu
source "$(dirname "$0")/lib.bash"

# FROM encrypts the message in DATA for TO, with TO's public key in KEYS.
encrypt_for() {
    printf '%s\n' "rule check version 1.0.0" "Scenario 'ecdh': $1 encrypts for $2" \
        "Given I am '$1'" "Given I have my 'keypair'" "Given I have a 'public key' from '$2'" \
        "Given I have a 'string' named 'message'" \
        "When I encrypt the secret message of 'message' for '$2'" \
        "Then print my 'secret message'"
}

# READER decrypts what SENDER sent, with SENDER's public key in KEYS.
decrypt_from() {
    printf '%s\n' "rule check version 1.0.0" "Scenario 'ecdh': $1 decrypts from $2" \
        "Given I am '$1'" "Given I have my 'keypair'" "Given I have a 'public key' from '$2'" \
        "Given I have a 'secret message' from '$2'" \
        "When I decrypt the text of 'secret message' from '$2'" \
        "Then print the 'text' as 'string'"
}

w=$work
step alice-keypair "$(create_keypair Alice)" "" "" \
    '{"Alice":{"keypair":{"private_key":"X06K9zt9CbBQRSfY+pNTPEj8Cwi6pmKQhqAH7fmj5Ns=","public_key":"BI9yfBDLkjtbVYW7w/WDOTQYmm9HHT3VjnLc3SPXdbSLYD3JZlC+7dOB8pWDmn0B1GYXHKIjdVwjuiXl1uoLEEE="}}}'
step bob-keypair "$(create_keypair Bob)" "" "" \
    '{"Bob":{"keypair":{"private_key":"XYRciKy6kzC9E+PpA7T0TXY8DMF20VucWVmyt8/lg0c=","public_key":"BNOo4tuhCi1iomhjJHiebbtABvJM+u53fxrUceRnDu/OOhk1y8ZNFTQHyx5koJg/TvQ1FBFh5EJBTSg+ZO3nKG4="}}}'
step alice-public "$(publish_public_key Alice)" "$w/alice-keypair.json" "" \
    '{"Alice":{"public_key":"BI9yfBDLkjtbVYW7w/WDOTQYmm9HHT3VjnLc3SPXdbSLYD3JZlC+7dOB8pWDmn0B1GYXHKIjdVwjuiXl1uoLEEE="}}'
step bob-public "$(publish_public_key Bob)" "$w/bob-keypair.json" "" \
    '{"Bob":{"public_key":"BNOo4tuhCi1iomhjJHiebbtABvJM+u53fxrUceRnDu/OOhk1y8ZNFTQHyx5koJg/TvQ1FBFh5EJBTSg+ZO3nKG4="}}'

merge "$w/alice-keypair.json" "$w/bob-public.json" >"$w/alice-keys.json"
merge "$w/bob-keypair.json" "$w/alice-public.json" >"$w/bob-keys.json"
printf '{"message":"Dear Bob, the meeting moves to Friday at noon."}' >"$w/alice-message.json"
printf '{"message":"Noted, see you on Friday. Bob"}' >"$w/bob-message.json"

# The header of each message names its sender and recipient, "korrin ecdh
# from 5:Alice to 3:Bob"; the tags were computed apart from korrin (ECDH on
# secp256k1, SHA-256 KDF2, AES-GCM with that header as authenticated data).
step alice-to-bob "$(encrypt_for Alice Bob)" "$w/alice-keys.json" "$w/alice-message.json" \
    '{"Alice":{"secret_message":{"checksum":"FQ2+DnOsTeLd0nVNKTjGug==","header":"a29ycmluIGVjZGggZnJvbSA1OkFsaWNlIHRvIDM6Qm9i","iv":"agGlAF1LrTKYJymcc/IRkOPo4MZlUUpq7aduSQxtabI=","text":"2nk4ox3FHVnS1LwP2ykxsd9H+uYg3mAAY8+oAjkN/599rjUux3FO4c3w+ZvxHg=="}}}'
step bob-reads "$(decrypt_from Bob Alice)" "$w/bob-keys.json" "$w/alice-to-bob.json" \
    '{"text":"Dear Bob, the meeting moves to Friday at noon."}'
step bob-to-alice "$(encrypt_for Bob Alice)" "$w/bob-keys.json" "$w/bob-message.json" \
    '{"Bob":{"secret_message":{"checksum":"h5nR+FnSk4bGucUPfMB3nw==","header":"a29ycmluIGVjZGggZnJvbSAzOkJvYiB0byA1OkFsaWNl","iv":"rvUntpH3sZBXykQpgqYgDqwycdWf6S5Q9uz/AJ6hb48=","text":"Jb3yBDxwOQnEzA5lfkCL8QBt6ROYmZkfb/vUIF4="}}}'
step alice-reads "$(decrypt_from Alice Bob)" "$w/alice-keys.json" "$w/bob-to-alice.json" \
    '{"text":"Noted, see you on Friday. Bob"}'

# Carol holds a key pair and Alice's public key, but the message is not hers.
step carol-keypair "$(create_keypair Carol)" "" "" \
    '{"Carol":{"keypair":{"private_key":"G8xRTu89QoCE8Sv2DKKn5ezy0e0IXHp37BtBCjkVnWo=","public_key":"BCWaOdiQufEPGpMfcxwDpMqGNa5nVzLjcPrMQxMdyk9TkzPEVKqCQA79v7epkUpOv8ks7ksPUyDaU5JIoDIOed4="}}}'
merge "$w/carol-keypair.json" "$w/alice-public.json" >"$w/carol-keys.json"
integrity='Failed verification of integrity for secret message'
refused carol-reads "$(decrypt_from Carol Alice)" "$w/carol-keys.json" "$w/alice-to-bob.json" \
    "$integrity"
for field in text checksum iv header; do
    tamper "$w/alice-to-bob.json" "$field" >"$w/tampered-$field.json"
    cmp -s "$w/alice-to-bob.json" "$w/tampered-$field.json" &&
        fail "tampering left $field unchanged"
    refused "bob-reads-tampered-$field" "$(decrypt_from Bob Alice)" "$w/bob-keys.json" \
        "$w/tampered-$field.json" "$integrity"
done

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed" >&2; exit 1; }
echo "ecdh Alice and Bob: every document as expected, every tampering refused"
