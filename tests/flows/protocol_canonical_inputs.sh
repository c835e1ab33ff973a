#!/usr/bin/env bash
# Every input has one reading. A signature field may carry zero bytes before
# its last 32, nothing else: with a non-zero byte in front, Alice's signature
# no longer verifies. A JSON object with a key twice is refused (readers that
# keep the first and readers that keep the last would see different
# contracts). A number that the 32-bit number model would change is refused
# at import instead of being signed changed.
set -eu
source "$(dirname "$0")/lib.bash"

sign_contract() {
    printf '%s\n' "rule check version 1.0.0" "Scenario 'ecdh': Alice signs" "Given I am 'Alice'" \
        "Given I have my 'keypair'" "Given I have a '$1 dictionary' named 'contract'" \
        "When I create the signature of 'contract'" \
        "Then print the 'contract'" "And print the 'signature'"
}

carol_checks() {
    printf '%s\n' "rule check version 1.0.0" "rule set trust keys" \
        "Scenario 'ecdh': Carol checks Alice's contract" \
        "Given I have a 'public key' from 'Alice'" \
        "Given I have a 'string dictionary' named 'contract'" "Given I have a 'signature'" \
        "When I verify the 'contract' has a signature in 'signature' by 'Alice'" \
        "Then print the 'contract'"
}

# with_r_prefix FILE HEX: the document with the bytes HEX put in front of r.
with_r_prefix() {
    local r padded
    r=$(sed -E 's/.*"r":"([^"]*)".*/\1/' "$1")
    padded=$( (printf "$(printf '%s' "$2" | sed 's/../\\x&/g')"; printf '%s' "$r" | base64 -d) |
        base64 -w 0)
    sed "s|\"r\":\"$r\"|\"r\":\"$padded\"|" "$1"
}

w=$work
completes alice-keypair "$(create_keypair Alice)" "" ""
completes alice-public "$(publish_public_key Alice)" "$w/alice-keypair.json" ""
contract='{"contract":{"buyer":"Carol","price":"120"}}'
printf '%s' "$contract" >"$w/contract.json"
completes alice-signs "$(sign_contract string)" "$w/alice-keypair.json" "$w/contract.json"

# r with bytes in front: zeros keep the signature, anything else breaks it.
step carol-reads "$(carol_checks)" "$w/alice-public.json" "$w/alice-signs.json" "$contract"
with_r_prefix "$w/alice-signs.json" 0000 >"$w/zero-padded.json"
step carol-reads-zero-padded "$(carol_checks)" "$w/alice-public.json" "$w/zero-padded.json" \
    "$contract"
with_r_prefix "$w/alice-signs.json" 01 >"$w/padded.json"
refused carol-reads-padded "$(carol_checks)" "$w/alice-public.json" "$w/padded.json" \
    'The signature by Alice is not authentic'

# A key twice: refused before any statement runs.
sed 's/"price":"120"/"price":"120","price":"1"/' "$w/alice-signs.json" >"$w/twice.json"
unreadable carol-reads-twice "$(carol_checks)" "$w/alice-public.json" "$w/twice.json" \
    "duplicate key 'price' at line 1 col"
printf '{"contract":{"price":"1","price":"120"}}' >"$w/contract-twice.json"
unreadable alice-signs-twice "$(sign_contract string)" "$w/alice-keypair.json" \
    "$w/contract-twice.json" "duplicate key 'price' at line 1 col 26"

# A number the interpreter cannot hold as written: refused, not signed as 3e+09. The
# message gives its position only: below the highest verbosity no input word is shown.
printf '{"contract":{"amount":3000000100}}' >"$w/big-amount.json"
unreadable alice-signs-big "$(sign_contract number)" "$w/alice-keypair.json" \
    "$w/big-amount.json" \
    "number does not fit the 32-bit number model at line 1 col 23"
printf '{"contract":{"amount":1e39}}' >"$w/huge-amount.json"
unreadable alice-signs-huge "$(sign_contract number)" "$w/alice-keypair.json" \
    "$w/huge-amount.json" "number does not fit the 32-bit number model at line 1 col 23"
printf '{"contract":{"amount":2147483647}}' >"$w/amount.json"
completes alice-signs-amount "$(sign_contract number)" "$w/alice-keypair.json" "$w/amount.json"
grep -qF '"contract":{"amount":2147483647}' "$w/alice-signs-amount.json" ||
    fail "a number that fits is signed as written"

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed" >&2; exit 1; }
echo "protocol canonical inputs: every input has one reading"
