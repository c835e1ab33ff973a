#!/usr/bin/env bash
# A second program recomputes what korrin signs. canonical.py, written from
# the README's description of the canonical form, serialises a handful of
# documents; korrin serialises the same documents once imported, and both
# must agree byte for byte. Then Alice signs a contract in Korscript, the
# other program rebuilds the signed message from the contract alone, and the
# signature verifies over those bytes.
set -eu
source "$(dirname "$0")/lib.bash"
reference=$(dirname "$0")/canonical.py
w=$work

# Splits, nesting, lists, every kind of number, booleans, empty values and
# keys that sort differently by length and by bytes.
cat >"$w/documents.json" <<'EOF'
[
 {"amount": "0102", "fee": "03"},
 {"amount": "01", "fee": "0203"},
 {"approved": {"amount": "313030", "to": "426f62"}},
 {"amount": "313030", "to": "426f62"},
 ["61", "62"],
 {"1": "61", "2": "62"},
 "4b616d6f756e740031303030303030",
 {"amount": 100},
 {"amount": "313030"},
 [0, -1, 2147483647, -2147483648, 3000000000, 1.5, -0.25, 7.0, 1e10, true, false],
 {"": "00", "b": [], "aa": {}, "a": [[], ["ff"]]},
 100
]
EOF

# korrin's own form of every document, strings read as hex byte strings.
cat >"$w/serialise.lua" <<'EOF'
local function imported(v)
    if luatype(v) == 'string' then return O.from_hex(v) end
    if luatype(v) == 'table' then return deepmap(imported, v) end
    return v
end
for _, doc in ipairs(JSON.decode(DATA)) do print(KOR.serialize(imported(doc)):hex()) end
EOF

"$korrin" -c debug=0 -a "$w/documents.json" "$w/serialise.lua" >"$w/korrin.txt" 2>"$w/korrin.err" ||
    fail "korrin could not serialise the documents: $(cat "$w/korrin.err")"
python3 "$reference" hex <"$w/documents.json" >"$w/reference.txt"
[ "$(wc -l <"$w/reference.txt")" -eq 12 ] || fail "the reference wrote $(wc -l <"$w/reference.txt") lines"
diff "$w/reference.txt" "$w/korrin.txt" >&2 || fail "korrin and the reference serialise differently"
# No two of the documents serialise alike.
[ "$(sort -u "$w/korrin.txt" | wc -l)" -eq 12 ] || fail "two documents serialise alike"

sign_contract() {
    printf '%s\n' "rule check version 1.0.0" "Scenario 'ecdh': Alice signs the contract" \
        "Given I am 'Alice'" "Given I have my 'keypair'" \
        "Given I have a 'string dictionary' named 'contract'" \
        "When I create the signature of 'contract'" "Then print the 'signature'"
}

step alice-keypair "$(create_keypair Alice)" "" "" \
    '{"Alice":{"keypair":{"private_key":"X06K9zt9CbBQRSfY+pNTPEj8Cwi6pmKQhqAH7fmj5Ns=","public_key":"BI9yfBDLkjtbVYW7w/WDOTQYmm9HHT3VjnLc3SPXdbSLYD3JZlC+7dOB8pWDmn0B1GYXHKIjdVwjuiXl1uoLEEE="}}}'
contract='{"buyer":"Bob","item":"bicycle, blue","price":120,"parts":["frame","bell"],"seller":{"name":"Alice"}}'
printf '{"contract":%s}' "$contract" >"$w/contract.json"
run_step alice-signs "$(sign_contract)" "$w/alice-keypair.json" "$w/contract.json" ||
    fail "Alice could not sign: $(cat "$w/alice-signs.err")"

# The other program's signed message, checked with Alice's public key alone.
message=$(printf '[%s]' "$contract" | python3 "$reference" string --signed)
cat >"$w/verify.lua" <<'EOF'
local doc = JSON.decode(DATA)
local signature = deepmap(O.from_base64, doc.signature)
local public_key = O.from_base64('BI9yfBDLkjtbVYW7w/WDOTQYmm9HHT3VjnLc3SPXdbSLYD3JZlC+7dOB8pWDmn0B1GYXHKIjdVwjuiXl1uoLEEE=')
print(ECDH.verify(public_key, O.from_hex(doc.message), signature))
EOF
signature=$(sed -E 's/^\{"signature":(\{[^}]*\})\}$/\1/' "$w/alice-signs.json")
printf '{"message":"%s","signature":%s}' "$message" "$signature" >"$w/signed.json"
verdict=$("$korrin" -c debug=0 -a "$w/signed.json" "$w/verify.lua" 2>"$w/verify.err") ||
    fail "the verification did not run: $(cat "$w/verify.err")"
[ "$verdict" = true ] || fail "the signature does not verify over the recomputed message"

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed" >&2; exit 1; }
echo "canonical form: the reference agrees on every document and on the signed message"
