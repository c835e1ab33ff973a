#!/usr/bin/env bash
# Both directions between two key pairs share one session key. Bob encrypts
# for Alice; an attacker renames Bob's section to Alice's and hands it back.
# The header of a message between parties names its direction, sender and
# recipient, or only the recipient when the sender has no identity, followed
# by the program's own header when it sets one, and it is authenticated: Bob
# refuses to read his own message as Alice's, whatever header he wrote, while
# Alice reads it.
set -eu
source "$(dirname "$0")/lib.bash"

# SENDER encrypts the message in DATA for RECIPIENT, with the header in DATA
# when HEADER is set.
encrypt_for() {
    local header=()
    [ -n "${3:-}" ] && header=("Given I have a 'string' named 'header'")
    printf '%s\n' "rule check version 1.0.0" "Scenario 'ecdh': $1 encrypts for $2" \
        "Given I am '$1'" "Given I have my 'keypair'" "Given I have a 'public key' from '$2'" \
        "Given I have a 'string' named 'message'" "${header[@]}" \
        "When I encrypt the secret message of 'message' for '$2'" \
        "Then print my 'secret message'"
}

# READER (named, or anonymous when the name is empty) decrypts from SENDER.
decrypt_from() {
    local identity=()
    [ -n "$1" ] && identity=("Given I am '$1'" "Given I have my 'keypair'")
    [ -z "$1" ] && identity=("Given I have a 'keypair'")
    printf '%s\n' "rule check version 1.0.0" \
        "Scenario 'ecdh': reading from $2" "${identity[@]}" \
        "Given I have a 'public key' from '$2'" "Given I have a 'secret message' from '$2'" \
        "When I decrypt the text of 'secret message' from '$2'" \
        "Then print the 'text' as 'string'"
}

# A sender without an identity: its keys at the top level of KEYS.
anonymous_encrypt_for() {
    printf '%s\n' "rule check version 1.0.0" "Scenario 'ecdh': an anonymous sender" \
        "Given I have a 'keypair'" "Given I have a 'public key' from '$1'" \
        "Given I have a 'string' named 'message'" \
        "When I encrypt the secret message of 'message' for '$1'" \
        "Then print the 'secret message'"
}

# {"NAME":{...}} becomes {...}.
unwrap() { sed -E 's/^\{"[^"]*":(\{.*\})\}$/\1/' "$1"; }

# The base64 header of the message document FILE.
header_of() { sed -E 's/.*"header":"([^"]*)".*/\1/' "$1" | base64 -d; }

w=$work
completes alice-keypair "$(create_keypair Alice)" "" ""
completes bob-keypair "$(create_keypair Bob)" "" ""
completes alice-public "$(publish_public_key Alice)" "$w/alice-keypair.json" ""
completes bob-public "$(publish_public_key Bob)" "$w/bob-keypair.json" ""
merge "$w/alice-keypair.json" "$w/bob-public.json" >"$w/alice-keys.json"
merge "$w/bob-keypair.json" "$w/alice-public.json" >"$w/bob-keys.json"
printf '{"keypair":%s,"Alice":%s}' "$(unwrap "$w/bob-keypair.json" | unwrap /dev/stdin)" \
    "$(unwrap "$w/alice-public.json")" >"$w/anonymous-bob-keys.json"
printf '{"keypair":%s,"Bob":%s}' "$(unwrap "$w/alice-keypair.json" | unwrap /dev/stdin)" \
    "$(unwrap "$w/bob-public.json")" >"$w/anonymous-alice-keys.json"
printf '{"message":"Bob to Alice: the deal is off."}' >"$w/bob-message.json"
printf '{"message":"Bob to Alice: pay the invoice.","header":"invoice 42"}' \
    >"$w/bob-invoice-data.json"

completes bob-to-alice "$(encrypt_for Bob Alice)" "$w/bob-keys.json" "$w/bob-message.json"
[ "$(header_of "$w/bob-to-alice.json")" = "korrin ecdh from 3:Bob to 5:Alice" ] ||
    fail "the header names sender and recipient: korrin ecdh from 3:Bob to 5:Alice"
completes bob-invoice "$(encrypt_for Bob Alice header)" "$w/bob-keys.json" \
    "$w/bob-invoice-data.json"
[ "$(header_of "$w/bob-invoice.json")" = "korrin ecdh from 3:Bob to 5:Alice header 10:invoice 42" ] ||
    fail "the program's header follows the direction"

# Honest: Alice reads Bob's messages.
step alice-reads "$(decrypt_from Alice Bob)" "$w/alice-keys.json" "$w/bob-to-alice.json" \
    '{"text":"Bob to Alice: the deal is off."}'
step alice-reads-invoice "$(decrypt_from Alice Bob)" "$w/alice-keys.json" "$w/bob-invoice.json" \
    '{"text":"Bob to Alice: pay the invoice."}'

# Attack: the same section handed back to Bob as Alice's, with Bob's header
# or without, to Bob or to Bob's program without an identity.
for message in bob-to-alice bob-invoice; do
    sed 's/^{"Bob":/{"Alice":/' "$w/$message.json" >"$w/$message-reflected.json"
    refused "bob-reads-$message-reflected" "$(decrypt_from Bob Alice)" "$w/bob-keys.json" \
        "$w/$message-reflected.json" \
        "Wrong direction: the secret message was not sent by 'Alice' to 'Bob'"
    refused "anonymous-reads-$message-reflected" "$(decrypt_from '' Alice)" \
        "$w/anonymous-bob-keys.json" "$w/$message-reflected.json" \
        "Wrong direction: the secret message was not sent by 'Alice'"
done

# A sender without an identity names the recipient; Bob reads it as Alice's.
printf '{"message":"From someone."}' >"$w/alice-message.json"
completes anonymous-to-bob "$(anonymous_encrypt_for Bob)" "$w/anonymous-alice-keys.json" \
    "$w/alice-message.json"
[ "$(header_of "$w/anonymous-to-bob.json")" = "korrin ecdh to 3:Bob" ] ||
    fail "without an identity the header names the recipient: korrin ecdh to 3:Bob"
printf '{"Alice":%s}' "$(cat "$w/anonymous-to-bob.json")" >"$w/from-anonymous.json"
step bob-reads-anonymous "$(decrypt_from Bob Alice)" "$w/bob-keys.json" "$w/from-anonymous.json" \
    '{"text":"From someone."}'
step anonymous-bob-reads-anonymous "$(decrypt_from '' Alice)" "$w/anonymous-bob-keys.json" \
    "$w/from-anonymous.json" '{"text":"From someone."}'
# Attack: that message handed back to its sender as Bob's.
printf '{"Bob":%s}' "$(cat "$w/anonymous-to-bob.json")" >"$w/anonymous-reflected.json"
refused alice-reads-own-anonymous "$(decrypt_from Alice Bob)" "$w/alice-keys.json" \
    "$w/anonymous-reflected.json" \
    "Wrong direction: the secret message was not sent by 'Bob' to 'Alice'"
refused anonymous-reads-own-anonymous "$(decrypt_from '' Bob)" "$w/anonymous-alice-keys.json" \
    "$w/anonymous-reflected.json" "Wrong direction: the secret message was not sent by 'Bob'"

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed" >&2; exit 1; }
echo "protocol reflection: a message reads only from its sender to its recipient"
