#!/usr/bin/env bash
# Alice signs a contract (a table); Carol, who has only Alice's public key,
# checks the contract against the signature, and Dave checks a table that
# carries its signature inside. Every run has a fixed seed of its own, so
# every document is known exactly. A changed value, key or signature, or
# another signer's key, fails as not authentic.
set -eu
source "$(dirname "$0")/lib.bash"

# SIGNER signs the table 'contract' (read with ENCODING) in DATA.
sign_contract() {
    printf '%s\n' "rule check version 1.0.0" "Scenario 'ecdh': $1 signs the contract" \
        "Given I am '$1'" "Given I have my 'keypair'" \
        "Given I have a '$2 dictionary' named 'contract'" \
        "When I create the signature of 'contract'" \
        "Then print the 'contract'" "And print the 'signature'"
}

# A third party checks the contract and its signature by SIGNER.
verify_contract() {
    printf '%s\n' "rule check version 1.0.0" "Scenario 'ecdh': checking $1's signature" \
        "Given I have a 'public key' from '$1'" \
        "Given I have a 'string dictionary' named 'contract'" \
        "Given I have a 'signature'" \
        "When I verify the 'contract' has a signature in 'signature' by '$1'" \
        "Then print the 'contract'"
}

# The same, with the signature carried inside the table itself.
verify_signed_table() {
    printf '%s\n' "rule check version 1.0.0" "Scenario 'ecdh': checking $1's signed table" \
        "Given I have a 'public key' from '$1'" \
        "Given I have a 'base64 dictionary' named 'contract'" \
        "When I verify the 'contract' is signed by '$1'" \
        "Then print the 'contract'"
}

# {"contract":{...},"signature":{...}} becomes {"contract":{...,"signature":{...}}}.
embed_signature() {
    sed -E 's/^\{"contract":\{(.*)\},"signature":(\{[^}]*\})\}$/{"contract":{\1,"signature":\2}}/' "$1"
}

w=$work
step alice-keypair "$(create_keypair Alice)" "" "" \
    '{"Alice":{"keypair":{"private_key":"X06K9zt9CbBQRSfY+pNTPEj8Cwi6pmKQhqAH7fmj5Ns=","public_key":"BI9yfBDLkjtbVYW7w/WDOTQYmm9HHT3VjnLc3SPXdbSLYD3JZlC+7dOB8pWDmn0B1GYXHKIjdVwjuiXl1uoLEEE="}}}'
step alice-public "$(publish_public_key Alice)" "$w/alice-keypair.json" "" \
    '{"Alice":{"public_key":"BI9yfBDLkjtbVYW7w/WDOTQYmm9HHT3VjnLc3SPXdbSLYD3JZlC+7dOB8pWDmn0B1GYXHKIjdVwjuiXl1uoLEEE="}}'
step mallory-keypair "$(create_keypair Mallory)" "" "" \
    '{"Mallory":{"keypair":{"private_key":"+Shfmb1a2pm03rVaymbKShqjwvdpkPc1FDpLOtAHgbE=","public_key":"BOYcfk3hyqVENMQkkZWfaabn5/W/2DKN+7GnjoWFqb0FiXzbCz7h3UYupbIHf/Ob+iujyLVLOijtIyOVx7nGfVI="}}}'
step mallory-public "$(publish_public_key Mallory)" "$w/mallory-keypair.json" "" \
    '{"Mallory":{"public_key":"BOYcfk3hyqVENMQkkZWfaabn5/W/2DKN+7GnjoWFqb0FiXzbCz7h3UYupbIHf/Ob+iujyLVLOijtIyOVx7nGfVI="}}'

contract='{"contract":{"buyer":"Bob","item":"bicycle, blue","price":120,"seller":"Alice"}}'
printf '%s' "$contract" >"$w/contract.json"
step alice-signs "$(sign_contract Alice string)" "$w/alice-keypair.json" "$w/contract.json" \
    '{"contract":{"buyer":"Bob","item":"bicycle, blue","price":120,"seller":"Alice"},"signature":{"r":"vOgoQtsdKEyMrODFm4+YmRpcwc7GafPA29yJ59s4RX8=","s":"HZJ9xcunsnRKYF0LzUcXW54Nhwk+MxGz3CFCevryBkM="}}'
step carol-verifies "$(verify_contract Alice)" "$w/alice-public.json" "$w/alice-signs.json" \
    "$contract"

not_authentic='The signature by Alice is not authentic'
sed 's/"price":120/"price":12/' "$w/alice-signs.json" >"$w/changed-price.json"
refused carol-verifies-changed-price "$(verify_contract Alice)" "$w/alice-public.json" \
    "$w/changed-price.json" "$not_authentic"
sed 's/"buyer":"Bob"/"buyer":"Eve"/' "$w/alice-signs.json" >"$w/changed-buyer.json"
refused carol-verifies-changed-buyer "$(verify_contract Alice)" "$w/alice-public.json" \
    "$w/changed-buyer.json" "$not_authentic"
sed 's/"item":/"items":/' "$w/alice-signs.json" >"$w/changed-key.json"
refused carol-verifies-changed-key "$(verify_contract Alice)" "$w/alice-public.json" \
    "$w/changed-key.json" "$not_authentic"
tamper "$w/alice-signs.json" s >"$w/changed-s.json"
refused carol-verifies-changed-s "$(verify_contract Alice)" "$w/alice-public.json" \
    "$w/changed-s.json" "$not_authentic"
# Mallory's key published under Alice's name does not verify Alice's signature.
sed 's/"Mallory"/"Alice"/' "$w/mallory-public.json" >"$w/mallory-as-alice.json"
refused carol-verifies-with-mallory-key "$(verify_contract Alice)" "$w/mallory-as-alice.json" \
    "$w/alice-signs.json" "$not_authentic"

# A table in base64 with its signature inside: the signature field is taken
# out before the table is checked, and is not printed back.
printf '{"contract":{"buyer":"Qm9i","item":"YmljeWNsZQ==","seller":"QWxpY2U="}}' >"$w/contract64.json"
step alice-signs-table "$(sign_contract Alice base64)" "$w/alice-keypair.json" \
    "$w/contract64.json" '{"contract":{"buyer":"Qm9i","item":"YmljeWNsZQ==","seller":"QWxpY2U="},"signature":{"r":"SOM+bx3mTBVg2SqA1JnZ5SscWfxSdGHdgLaUvtj7n28=","s":"d0TKTFEE1V+1IcjYYznTSzaFJkyG01i24Hm5UMZqqgI="}}'
embed_signature "$w/alice-signs-table.json" >"$w/signed-table.json"
step dave-verifies "$(verify_signed_table Alice)" "$w/alice-public.json" "$w/signed-table.json" \
    "$(cat "$w/contract64.json")"
sed 's/"buyer":"Qm9i"/"buyer":"RXZl"/' "$w/signed-table.json" >"$w/changed-table.json"
refused dave-verifies-changed "$(verify_signed_table Alice)" "$w/alice-public.json" \
    "$w/changed-table.json" "$not_authentic"

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed" >&2; exit 1; }
echo "ecdh signed table: every document as expected, every change refused"
