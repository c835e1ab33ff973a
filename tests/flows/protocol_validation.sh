#!/usr/bin/env bash
# What a program checks is checked. "is valid" runs the schema's checks, so a
# public key "AAAA" or a key pair whose halves do not match is refused. Under
# rule unknown ignore a mistyped When line is not dropped: Carol's check of
# Alice's signature cannot vanish and let a tampered contract through.
set -eu
source "$(dirname "$0")/lib.bash"

check_keys() {
    printf '%s\n' "rule check version 1.0.0" "Scenario 'ecdh': checking keys" "Given I am '$1'" \
        "Given the 'public key' is valid" "And my 'keypair' is valid" "Then print 'checked'"
}

sign_contract() {
    printf '%s\n' "rule check version 1.0.0" "Scenario 'ecdh': Alice signs" "Given I am 'Alice'" \
        "Given I have my 'keypair'" "Given I have a 'string dictionary' named 'contract'" \
        "When I create the signature of 'contract'" \
        "Then print the 'contract'" "And print the 'signature'"
}

# Carol checks the contract; SENTENCE is the verification as she typed it.
carol_checks() {
    printf '%s\n' "rule check version 1.0.0" "rule unknown ignore" "rule set trust keys" \
        "Scenario 'ecdh': Carol checks Alice's contract" \
        "Given I have a 'public key' from 'Alice'" \
        "Given I have a 'string dictionary' named 'contract'" "Given I have a 'signature'" \
        "When I $1" "Then print the 'contract'" "Then prnt the 'signature'"
}

w=$work
completes alice-keypair "$(create_keypair Alice)" "" ""
completes alice-public "$(publish_public_key Alice)" "$w/alice-keypair.json" ""
completes bob-keypair "$(create_keypair Bob)" "" ""
public=$(sed -E 's/^\{"Alice":\{"public_key":("[^"]*")\}\}$/\1/' "$w/alice-public.json")

# "is valid": honest keys pass and import nothing; a bad key or pair is refused.
printf '{"public_key":%s}' "$public" >"$w/good-public.json"
step keys-valid "$(check_keys Alice)" "$w/alice-keypair.json" "$w/good-public.json" \
    '{"output":["checked"]}'
printf '{"public_key":"AAAA"}' >"$w/bad-public.json"
refused public-key-AAAA "$(check_keys Alice)" "$w/alice-keypair.json" "$w/bad-public.json" \
    'Public key is not a valid point on curve'
# Alice's public key beside Bob's private key.
sed -E "s|\"public_key\":\"[^\"]*\"|\"public_key\":$public|" "$w/bob-keypair.json" |
    sed 's/^{"Bob":/{"Alice":/' >"$w/mixed-keypair.json"
refused keypair-mixed "$(check_keys Alice)" "$w/mixed-keypair.json" "$w/good-public.json" \
    'Public key does not belong to secret key in keypair'

# Alice signs; Mallory raises the price.
printf '{"contract":{"buyer":"Carol","price":"120"}}' >"$w/contract.json"
completes alice-signs "$(sign_contract)" "$w/alice-keypair.json" "$w/contract.json"
sed 's/"price":"120"/"price":"1200"/' "$w/alice-signs.json" >"$w/tampered.json"
cmp -s "$w/alice-signs.json" "$w/tampered.json" && fail "the price was not changed"

verification="verify the 'contract' has a signature in 'signature' by 'Alice'"
mistyped="verify the 'contract' has a signatur in 'signature' by 'Alice'"
# Honest: the check passes on Alice's contract; the ignored Then line is warned about.
step carol-reads "$(carol_checks "$verification")" "$w/alice-public.json" "$w/alice-signs.json" \
    '{"contract":{"buyer":"Carol","price":"120"}}'
warned carol-reads "Korscript pattern ignored: Then prnt the 'signature'"
refused carol-reads-tampered "$(carol_checks "$verification")" "$w/alice-public.json" \
    "$w/tampered.json" 'The signature by Alice is not authentic'
# Attack: the mistyped check is not dropped; the run fails before anything runs.
unreadable carol-mistyped "$(carol_checks "$mistyped")" "$w/alice-public.json" \
    "$w/tampered.json" "Korscript pattern not found: When I $mistyped"

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed" >&2; exit 1; }
echo "protocol validation: what a program checks is checked"
