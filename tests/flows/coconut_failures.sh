#!/usr/bin/env bash
# The credential and petition flows with the failures that matter, every run
# seeded by its step's name and inside the lightweight memory manager's pool:
# a proof checked against another issuer, a request changed on its way to the
# issuer, the same holder signing a petition twice, a tally of another
# petition counted, and a vote of 2 slipped in by a collector.
set -eu
source "$(dirname "$0")/lib.bash"
# program, sign_request, create_petition, collect and count.
source "$(dirname "$0")/coconut_programs.bash"
export FLOW_CONF=memmanager=lw
w=$work

# completes NAME PROGRAM KEYS DATA: the run completes and prints a document.
completes() {
    local name=$1
    if ! run_step "$@"; then
        fail "$name did not complete"
        head -n 5 "$w/$name.err" >&2
        return
    fi
    [ -s "$w/$name.json" ] || fail "$name printed nothing"
}

# The document with the text of FIELD replaced by the text of SOURCE (both
# the first string members of those names).
swap_field() {
    local doc key source_key value rest
    doc=$(cat "$1")
    key="\"$2\":\""
    source_key="\"$3\":\""
    value=${doc#*"$source_key"}
    value=${value%%\"*}
    rest=${doc#*"$key"}
    printf '%s%s%s' "${doc%%"$key"*}" "$key$value" "\"${rest#*\"}"
}

# Issuers, a holder and a credential ------------------------------------------

for issuer in Registry Other; do
    completes "$issuer-keys" "$(program "Scenario 'credential': issuer keys" "Given I am '$issuer'" \
        "When I create the issuer keypair" "Then print my 'issuer_keypair'")" "" ""
    completes "$issuer-verifier" "$(program "Scenario 'credential': verifier" "Given I am '$issuer'" \
        "Given I have my 'issuer_keypair'" "Then print my 'verifier' from 'issuer_keypair'")" \
        "$w/$issuer-keys.json" ""
done

credential() {
    local name=$1
    completes "$name-keys" "$(program "Scenario 'credential': keys" "Given I am '$name'" \
        "When I create the credential keypair" "Then print my 'credential_keypair'")" "" ""
    completes "$name-request" "$(program "Scenario 'credential': request" "Given I am '$name'" \
        "Given I have my 'credential_keypair'" "When I create the credential request" \
        "Then print the 'credential_request'")" "$w/$name-keys.json" ""
    completes "$name-signed" "$(program "Scenario 'credential': signature" "Given I am 'Registry'" \
        "Given I have my 'issuer_keypair'" "Given I have a 'credential_request'" \
        "When I create the credential signature" "Then print the 'credential_signature'")" \
        "$w/Registry-keys.json" "$w/$name-request.json"
    completes "$name-wallet" "$(program "Scenario 'credential': credentials" "Given I am '$name'" \
        "Given I have my 'credential_keypair'" "Given I have a 'credential_signature'" \
        "When I create the credentials" "Then print my 'credentials'" \
        "Then print my 'credential_keypair'")" "$w/$name-keys.json" "$w/$name-signed.json"
}
credential Alice
credential Bob

# A proof for the Registry's key, checked with the Registry's and the Other's.
merge "$w/Alice-wallet.json" "$w/Registry-verifier.json" >"$w/Alice-keyring.json"
completes alice-proof "$(program "Scenario 'credential': proof" "Given I am 'Alice'" \
    "Given I have my 'credential_keypair'" "Given I have my 'credentials'" \
    "Given I have a 'verifier' in 'Registry'" "When I aggregate the verifiers" \
    "When I create the credential proof" "Then print the 'credential_proof'")" \
    "$w/Alice-keyring.json" ""
check_with() {
    program "Scenario 'credential': check" "Given I have a 'credential_proof'" \
        "Given I have a 'verifier' in '$1'" "When I aggregate the verifiers" \
        "When I verify the credential proof" "Then print 'verified'"
}
step check-registry "$(check_with Registry)" "$w/Registry-verifier.json" "$w/alice-proof.json" \
    '{"output":["verified"]}'
refused check-other "$(check_with Other)" "$w/Other-verifier.json" "$w/alice-proof.json" \
    'Credential proof does not verify (wrong challenge)'

# A request changed on its way: any scalar of its proof, or a point replaced
# by another valid point, is refused when the issuer loads it.
invalid='Error in credential request: proof is invalid (verify_pi_s)'
# A changed first character gives another scalar, or the same one with a
# leading zero byte, which is not its canonical form: refused either way.
for field in c rk rm rr; do
    tamper "$w/Alice-request.json" "$field" >"$w/tampered-$field-in.json"
    if run_step "tampered-$field" "$(sign_request)" "$w/Registry-keys.json" \
        "$w/tampered-$field-in.json"; then
        fail "tampered-$field was signed"
    elif ! grep -qE ": (Error in credential request: proof is invalid|credential_request field $field is not in its canonical form)" \
        "$w/tampered-$field.err"; then
        fail "tampered-$field failed otherwise"
    fi
done
for pair in commit:public public:commit a:b b:a; do
    swap_field "$w/Alice-request.json" "${pair%%:*}" "${pair##*:}" >"$w/swapped-${pair%%:*}-in.json"
    cmp -s "$w/Alice-request.json" "$w/swapped-${pair%%:*}-in.json" && fail "swapping left $pair unchanged"
    refused "swapped-${pair%%:*}" "$(sign_request)" "$w/Registry-keys.json" \
        "$w/swapped-${pair%%:*}-in.json" "$invalid"
done

# Petitions -------------------------------------------------------------------

completes petition-a "$(create_petition 'more trees')" "$w/Bob-keys.json" ""
completes petition-b "$(create_petition 'fewer cars')" "$w/Bob-keys.json" ""

sign_petition() {
    program "Scenario 'credential': signer" "Scenario 'petition': sign" "Given I am 'Alice'" \
        "Given I have my 'credential_keypair'" "Given I have my 'credentials'" \
        "Given I have a 'verifier' in 'Registry'" "When I aggregate the verifiers" \
        "When I create the petition signature '$1'" "Then print the 'petition_signature'"
}
completes alice-signs "$(sign_petition 'more trees')" "$w/Alice-keyring.json" ""
completes alice-signs-again "$(sign_petition 'more trees')" "$w/Alice-keyring.json" ""
cmp -s "$w/alice-signs.json" "$w/alice-signs-again.json" && fail "two signatures of Alice are equal"
# The collector keeps the petition and the issuer's key as its keys.
merge "$w/petition-a.json" "$w/Registry-verifier.json" >"$w/collect-1-keys.json"
completes petition-a-1 "$(collect)" "$w/collect-1-keys.json" "$w/alice-signs.json"
merge "$w/petition-a-1.json" "$w/Registry-verifier.json" >"$w/collect-2-keys.json"
refused petition-a-twice "$(collect)" "$w/collect-2-keys.json" "$w/alice-signs-again.json" \
    'Duplicate petition signature detected'

# Tallies: of the petition itself, and of the other petition counted against it.
tally() {
    program "Scenario 'credential': owner" "Scenario 'petition': tally" "Given I am 'Bob'" \
        "Given I have a 'petition'" "Given I have my 'credential_keypair'" \
        "When I create a petition tally" "Then print the 'petition_tally'"
}
completes tally-a "$(tally)" "$w/Bob-keys.json" "$w/petition-a-1.json"
completes tally-b "$(tally)" "$w/Bob-keys.json" "$w/petition-b.json"
step count-a "$(count)" "$w/petition-a-1.json" "$w/tally-a.json" '{"petition_results":1}'
refused count-a-with-b "$(count)" "$w/petition-a-1.json" "$w/tally-b.json" \
    'Tally does not correspond to petition'

# A collector's own script that encrypts a vote of 2 instead of 1: its proof
# that the vote is 0 or 1 fails, while the same script with a vote of 1 passes.
cat >"$w/vote.lua" <<'LUA'
local C = require('crypto_coconut')
local petition = JSON.decode(DATA).petition
local owner = ECP.new(OCTET.from_base64(petition.owner))
local vote = C.prove_sign_petition(owner, BIG.new(VOTE))
C.verify_sign_petition(owner, vote)
print('vote accepted')
LUA
for v in 1 2; do
    { echo "VOTE = $v"; cat "$w/vote.lua"; } >"$w/vote-$v.lua"
    "$korrin" -c "debug=1,$FLOW_CONF,rngseed=hex:$(seed_of "vote-$v")" -a "$w/petition-a.json" \
        "$w/vote-$v.lua" >"$w/vote-$v.out" 2>"$w/vote-$v.err" || true
done
[ "$(cat "$w/vote-1.out")" = "vote accepted" ] || fail "a vote of 1 was not accepted"
[ ! -s "$w/vote-2.out" ] || fail "a vote of 2 was accepted"
grep -qF 'verify_sign_petition: challenge fails' "$w/vote-2.err" || fail "a vote of 2 failed otherwise"

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed" >&2; exit 1; }
echo "coconut flows: every refusal where it belongs, in the pool"
