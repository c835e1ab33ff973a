#!/usr/bin/env bash
# Alice signs two documents in two runs under one rngseed. A drawn ECDSA
# nonce that repeated for another message would give her private key to
# anyone holding both signatures (same r, so k = (e1 - e2) / (s1 - s2) and
# d = (s1 k - e1) / r); the nonce depends on the key and the message, so the
# two signatures do not share r. Mallory takes a published signature (r, s)
# and publishes (r, n - s), which verifies the same ECDSA equation; only the
# lower s verifies, so Carol refuses it.
set -eu
source "$(dirname "$0")/lib.bash"

sign_document() {
    printf '%s\n' "rule check version 1.0.0" "Scenario 'ecdh': Alice signs" "Given I am 'Alice'" \
        "Given I have my 'keypair'" "Given I have a 'string' named 'document'" \
        "When I create the signature of 'document'" \
        "Then print the 'document'" "And print the 'signature'"
}

verify_document() {
    printf '%s\n' "rule check version 1.0.0" "Scenario 'ecdh': Carol checks Alice" \
        "Given I have a 'public key' from 'Alice'" "Given I have a 'string' named 'document'" \
        "Given I have a 'signature'" \
        "When I verify the 'document' has a signature in 'signature' by 'Alice'" \
        "Then print the 'document'"
}

# One seed for every run of a signer.
seed=$(seed_of one-seed)
signed_under_seed() {
    printf '%s\n' "$(sign_document)" >"$work/$1.kor"
    "$korrin" -c "debug=1,rngseed=hex:$seed" -k "$work/alice-keypair.json" -a "$2" \
        -z "$work/$1.kor" >"$work/$1.json" 2>"$work/$1.err" || fail "$1 did not complete"
}
field_of() { sed -E 's/.*"'"$2"'":"([^"]*)".*/\1/' "$work/$1.json"; }

w=$work
completes alice-keypair "$(create_keypair Alice)" "" ""
completes alice-public "$(publish_public_key Alice)" "$w/alice-keypair.json" ""
printf '{"document":"I owe Bob 10."}' >"$w/first-data.json"
printf '{"document":"I owe Bob 20."}' >"$w/second-data.json"

signed_under_seed first "$w/first-data.json"
signed_under_seed second "$w/second-data.json"
[ "$(field_of first r)" != "$(field_of second r)" ] ||
    fail "two signatures of different messages under one seed share r"
signed_under_seed first-again "$w/first-data.json"
cmp -s "$w/first.json" "$w/first-again.json" || fail "one seed signs one message alike"
step carol-checks-first "$(verify_document)" "$w/alice-public.json" "$w/first.json" \
    '{"document":"I owe Bob 10."}'
step carol-checks-second "$(verify_document)" "$w/alice-public.json" "$w/second.json" \
    '{"document":"I owe Bob 20."}'

# Mallory's run: (r, s) becomes (r, n - s), by a Lua script of her own.
cat >"$w/flip-s.lua" <<'LUA'
local N = O.from_hex('fffffffffffffffffffffffffffffffebaaedce6af48a03bbfd25e8cd0364141')
local doc = JSON.decode(DATA)
local n, s, out, borrow = N:array(), O.from_base64(doc.signature.s):array(), {}, 0
for i = 32, 1, -1 do
    local d = n[i] % 256 - s[i] % 256 - borrow
    borrow = d < 0 and 1 or 0
    out[i] = string.format('%02x', d % 256)
end
print('{"document":"' .. doc.document .. '","signature":{"r":"' .. doc.signature.r
    .. '","s":"' .. O.from_hex(table.concat(out)):base64() .. '"}}')
LUA
"$korrin" -c debug=0 -a "$w/first.json" "$w/flip-s.lua" >"$w/flipped.json" ||
    fail "Mallory's run did not complete"
[ "$(field_of flipped r)" = "$(field_of first r)" ] &&
    [ "$(field_of flipped s)" != "$(field_of first s)" ] ||
    fail "Mallory's document is not (r, n - s)"
refused carol-checks-flipped "$(verify_document)" "$w/alice-public.json" "$w/flipped.json" \
    'The signature by Alice is not authentic'

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed" >&2; exit 1; }
echo "ecdsa under one seed: no shared r, and (r, n - s) is refused"
