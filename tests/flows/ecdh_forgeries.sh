#!/usr/bin/env bash
# Mallory takes a signature Alice made over one document and presents it
# with another document that a careless serialisation would write with the
# same bytes: values split differently, an inner table renamed or flattened,
# a list read as a dictionary, a byte string read as a table, a number read
# as its text. Alice's own document verifies; every forgery is refused.
set -eu
source "$(dirname "$0")/lib.bash"
w=$work

sign_doc() {
    printf '%s\n' "rule check version 1.0.0" "Scenario 'ecdh': Alice signs" \
        "Given I am 'Alice'" "Given I have my 'keypair'" \
        "Given I have a '$1' named 'doc'" \
        "When I create the signature of 'doc'" "Then print the 'signature'"
}

verify_doc() {
    printf '%s\n' "rule check version 1.0.0" "Scenario 'ecdh': checking Alice's signature" \
        "Given I have a 'public key' from 'Alice'" \
        "Given I have a '$1' named 'doc'" "Given I have a 'signature'" \
        "When I verify the 'doc' has a signature in 'signature' by 'Alice'" \
        "Then print the 'doc'"
}

run_step alice-keypair "$(create_keypair Alice)" "" "" || fail "no key pair for Alice"
run_step alice-public "$(publish_public_key Alice)" "$w/alice-keypair.json" "" ||
    fail "no public key for Alice"

# The signature Alice's run printed, as a JSON object.
signature_of() { sed -E 's/^\{"signature":(\{[^}]*\})\}$/\1/' "$1"; }

# case NAME SIGNED-DEFINITION SIGNED FORGED-DEFINITION FORGED: Alice signs
# SIGNED; it verifies with her signature, and FORGED does not.
case_of() {
    local name=$1 signed_as=$2 signed=$3 forged_as=$4 forged=$5
    printf '{"doc":%s}' "$signed" >"$w/$name-doc.data"
    if ! run_step "$name-sign" "$(sign_doc "$signed_as")" "$w/alice-keypair.json" \
        "$w/$name-doc.data"; then
        fail "$name: Alice could not sign: $(cat "$w/$name-sign.err")"
        return
    fi
    local signature
    signature=$(signature_of "$w/$name-sign.json")
    printf '{"doc":%s,"signature":%s}' "$signed" "$signature" >"$w/$name-signed.data"
    run_step "$name-verify" "$(verify_doc "$signed_as")" "$w/alice-public.json" \
        "$w/$name-signed.data" || fail "$name: Alice's own document does not verify"
    printf '{"doc":%s,"signature":%s}' "$forged" "$signature" >"$w/$name-forged.data"
    refused "$name-forged" "$(verify_doc "$forged_as")" "$w/alice-public.json" \
        "$w/$name-forged.data" 'The signature by Alice is not authentic'
}

inner='{"amount":"100","to":"Bob"}'
case_of split-values 'hex dictionary' '{"amount":"0102","fee":"03"}' \
    'hex dictionary' '{"amount":"01","fee":"0203"}'
case_of split-keys 'string dictionary' '{"a":12}' 'string dictionary' '{"a1":2}'
case_of inner-renamed 'string dictionary' "{\"approved\":$inner}" \
    'string dictionary' "{\"rejected\":$inner}"
case_of inner-flattened 'string dictionary' "{\"approved\":$inner}" 'string dictionary' "$inner"
case_of list-as-dictionary 'string array' '["a","b"]' 'string dictionary' '{"1":"a","2":"b"}'
# Kamount, a zero byte, 1000000: the old form of the table below.
case_of bytes-as-table 'hex' '"4b616d6f756e740031303030303030"' \
    'string dictionary' '{"amount":"1000000"}'
case_of number-as-text 'number' '100' 'hex' '"313030"'
case_of number-in-table-as-text 'string dictionary' '{"amount":100}' \
    'hex dictionary' '{"amount":"313030"}'

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed" >&2; exit 1; }
echo "ecdh forgeries: every signed document verifies, every forgery is refused"
