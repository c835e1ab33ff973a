#!/usr/bin/env bash
# Alice and Bob share a secret. Alice encrypts a message and its header under
# the secret; Bob decrypts it with the same secret. Every run has a fixed
# seed of its own, so every document is known exactly. Another secret, or a
# changed ciphertext, tag, iv or header, fails with the checksum mismatch.
set -eu
source "$(dirname "$0")/lib.bash"

# Alice seals the message in DATA under the secret in KEYS, with the header
# in DATA as additional authenticated data.
encrypt_with_secret() {
    printf '%s\n' "rule check version 1.0.0" \
        "Scenario 'ecdh': Alice encrypts with the shared secret" \
        "Given I have a 'string' named 'secret'" \
        "Given I have a 'string' named 'message'" "Given I have a 'string' named 'header'" \
        "When I encrypt the secret message 'message' with 'secret'" \
        "Then print the 'secret message'"
}

# Bob opens it with the same secret and reads the text and the header.
decrypt_with_secret() {
    printf '%s\n' "rule check version 1.0.0" \
        "Scenario 'ecdh': Bob decrypts with the shared secret" \
        "Given I have a 'string' named 'secret'" "Given I have a 'secret message'" \
        "When I decrypt the text of 'secret message' with 'secret'" \
        "Then print the 'text' as 'string'" \
        "And print the 'header' as 'string' in 'secret message'"
}

# Without a header the default one is used.
encrypt_without_header() {
    printf '%s\n' "rule check version 1.0.0" \
        "Scenario 'ecdh': Alice encrypts with the shared secret" \
        "Given I have a 'string' named 'secret'" "Given I have a 'string' named 'message'" \
        "When I encrypt the secret message 'message' with 'secret'" \
        "Then print the 'secret message'"
}

w=$work
printf '{"secret":"correct horse battery staple"}' >"$w/secret.json"
printf '{"secret":"correct horse battery stable"}' >"$w/other-secret.json"
printf '{"message":"The vault code is 4711.","header":"Alice to Bob, 2 May"}' >"$w/message.json"
printf '{"message":"No header here."}' >"$w/plain-message.json"

step alice-seals "$(encrypt_with_secret)" "$w/secret.json" "$w/message.json" \
    '{"secret_message":{"checksum":"wNN/cWODUjypk2V5XwuupA==","header":"QWxpY2UgdG8gQm9iLCAyIE1heQ==","iv":"B7sV8Wfu3HfiIP7rt6yE+eDIQ/O3opcAax98xAXsDMg=","text":"5BJv0xw5azxsO1gbaAallkVuSnbHkkQ="}}'
step bob-opens "$(decrypt_with_secret)" "$w/secret.json" "$w/alice-seals.json" \
    '{"header":"Alice to Bob, 2 May","text":"The vault code is 4711."}'
step alice-seals-plain "$(encrypt_without_header)" "$w/secret.json" "$w/plain-message.json" \
    '{"secret_message":{"checksum":"zhqsyhQG+vY5jcMlLncHCw==","header":"RGVmYXVsdEhlYWRlcg==","iv":"DigOfrhsHyOdEWFY+uvLKtAQfemzhcenogW3BDf9V04=","text":"B+MBpF6TW0Ge6SpXEXzx"}}'
step bob-opens-plain "$(decrypt_with_secret)" "$w/secret.json" "$w/alice-seals-plain.json" \
    '{"header":"DefaultHeader","text":"No header here."}'

mismatch='Decryption error: authentication failure, checksum mismatch'
refused bob-opens-with-other-secret "$(decrypt_with_secret)" "$w/other-secret.json" \
    "$w/alice-seals.json" "$mismatch"
for field in text checksum iv header; do
    tamper "$w/alice-seals.json" "$field" >"$w/tampered-$field.json"
    cmp -s "$w/alice-seals.json" "$w/tampered-$field.json" && fail "tampering left $field unchanged"
    refused "bob-opens-tampered-$field" "$(decrypt_with_secret)" "$w/secret.json" \
        "$w/tampered-$field.json" "$mismatch"
done

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed" >&2; exit 1; }
echo "ecdh shared secret: every document as expected, every tampering refused"
