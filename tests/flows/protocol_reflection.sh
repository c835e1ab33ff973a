#!/usr/bin/env bash
# Both directions between two key pairs share one session key. Bob encrypts
# for Alice; an attacker renames Bob's section to Alice's and hands it back.
# The header of a message between named parties names its sender and its
# recipient and is authenticated, so Bob refuses to read his own message as
# Alice's, while Alice reads it. A program without an identity still writes
# the default header, which peers read as before.
set -eu
source "$(dirname "$0")/lib.bash"

encrypt_for() {
    printf '%s\n' "rule check version 1.0.0" "rule set trust keys" \
        "Scenario 'ecdh': $1 encrypts for $2" \
        "Given I am '$1'" "Given I have my 'keypair'" "Given I have a 'public key' from '$2'" \
        "Given I have a 'string' named 'message'" \
        "When I encrypt the secret message of 'message' for '$2'" \
        "Then print my 'secret message'"
}

# READER (named, or anonymous when the name is empty) decrypts from SENDER.
decrypt_from() {
    local identity=()
    [ -n "$1" ] && identity=("Given I am '$1'" "Given I have my 'keypair'")
    [ -z "$1" ] && identity=("Given I have a 'keypair'")
    printf '%s\n' "rule check version 1.0.0" "rule set trust keys" \
        "Scenario 'ecdh': reading from $2" "${identity[@]}" \
        "Given I have a 'public key' from '$2'" "Given I have a 'secret message' from '$2'" \
        "When I decrypt the text of 'secret message' from '$2'" \
        "Then print the 'text' as 'string'"
}

# Alice without an identity: her keys at the top level of KEYS.
anonymous_encrypt_for() {
    printf '%s\n' "rule check version 1.0.0" "Scenario 'ecdh': an anonymous sender" \
        "Given I have a 'keypair'" "Given I have a 'public key' from '$1'" \
        "Given I have a 'string' named 'message'" \
        "When I encrypt the secret message of 'message' for '$1'" \
        "Then print the 'secret message'"
}

# {"NAME":{...}} becomes {...}.
unwrap() { sed -E 's/^\{"[^"]*":(\{.*\})\}$/\1/' "$1"; }

w=$work
completes alice-keypair "$(create_keypair Alice)" "" ""
completes bob-keypair "$(create_keypair Bob)" "" ""
completes alice-public "$(publish_public_key Alice)" "$w/alice-keypair.json" ""
completes bob-public "$(publish_public_key Bob)" "$w/bob-keypair.json" ""
merge "$w/alice-keypair.json" "$w/bob-public.json" >"$w/alice-keys.json"
merge "$w/bob-keypair.json" "$w/alice-public.json" >"$w/bob-keys.json"
printf '{"message":"Bob to Alice: the deal is off."}' >"$w/bob-message.json"

completes bob-to-alice "$(encrypt_for Bob Alice)" "$w/bob-keys.json" "$w/bob-message.json"
grep -qF '"header":"a29ycmluIGVjZGggZnJvbSAzOkJvYiB0byA1OkFsaWNl"' "$w/bob-to-alice.json" ||
    fail "the header names sender and recipient: korrin ecdh from 3:Bob to 5:Alice"

# Honest: Alice reads Bob's message.
step alice-reads "$(decrypt_from Alice Bob)" "$w/alice-keys.json" "$w/bob-to-alice.json" \
    '{"text":"Bob to Alice: the deal is off."}'

# Attack: the same section handed back to Bob as Alice's.
sed 's/^{"Bob":/{"Alice":/' "$w/bob-to-alice.json" >"$w/reflected.json"
refused bob-reads-reflected "$(decrypt_from Bob Alice)" "$w/bob-keys.json" "$w/reflected.json" \
    "Wrong direction: the secret message was not sent by 'Alice' to 'Bob'"
# Without an identity the reader still checks the sender.
printf '{"keypair":%s,"Alice":%s}' "$(unwrap "$w/bob-keypair.json" | unwrap /dev/stdin)" \
    "$(unwrap "$w/alice-public.json")" >"$w/anonymous-bob-keys.json"
refused anonymous-reads-reflected "$(decrypt_from '' Alice)" "$w/anonymous-bob-keys.json" \
    "$w/reflected.json" "Wrong direction: the secret message was not sent by 'Alice'"

# A sender without an identity writes the default header, read as before.
printf '{"keypair":%s,"Bob":%s}' "$(unwrap "$w/alice-keypair.json" | unwrap /dev/stdin)" \
    "$(unwrap "$w/bob-public.json")" >"$w/anonymous-alice-keys.json"
printf '{"message":"From someone."}' >"$w/alice-message.json"
completes anonymous-to-bob "$(anonymous_encrypt_for Bob)" "$w/anonymous-alice-keys.json" \
    "$w/alice-message.json"
grep -qF '"header":"RGVmYXVsdEhlYWRlcg=="' "$w/anonymous-to-bob.json" ||
    fail "without an identity the header is DefaultHeader"
printf '{"Alice":%s}' "$(cat "$w/anonymous-to-bob.json")" >"$w/from-anonymous.json"
step bob-reads-anonymous "$(decrypt_from Bob Alice)" "$w/bob-keys.json" "$w/from-anonymous.json" \
    '{"text":"From someone."}'

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed" >&2; exit 1; }
echo "protocol reflection: a message reads only from its sender to its recipient"
