#!/usr/bin/env bash
# Dishonest parties against the credential and petition flows, each in runs
# of its own with nothing but the published documents and its own secrets:
#   1. Mallory asks for a credential on the attribute 0 and reads the
#      issuer's [x]G1 and [y]G1 off the reply, to mint credentials at will;
#   2. Mallory asks with Alice's public key and a ciphertext solved for, not
#      encrypted, so that the reply shows the issuer's key again;
#   3. anyone moves Alice's signature of one petition onto another, with the
#      nullifier that petition would need, to count her twice;
#   4. the collector moves a petition's right score by [999]hs, so that the
#      owner's genuine tally of 1 would count 1000;
#   5. Eve tallies Bob's petition with her own key;
#   6. an onlooker rewrites Alice's proof of possession into other bytes
#      (responses plus the group order) that would pass a verifier refusing
#      proofs it has seen.
# Every honest step completes; every attack is refused.
set -eu
source "$(dirname "$0")/lib.bash"
# program, sign_request, create_petition, collect and count.
source "$(dirname "$0")/coconut_programs.bash"
export FLOW_CONF=memmanager=lw
w=$work

# attack NAME SCRIPT DATA: an attacker's Lua run on DATA; prints a document.
attack() {
    local name=$1 script=$2 data=$3
    { cat "$w/attacker.lua"; printf '%s\n' "$script"; } >"$w/$name.lua"
    "$korrin" -c "debug=0,$FLOW_CONF,rngseed=hex:$(seed_of "$name")" -a "$data" "$w/$name.lua" \
        >"$w/$name.json" 2>"$w/$name.err" || { fail "$name: the attacker's run failed"; cat "$w/$name.err" >&2; }
}

# What every attacker's script starts with: documents in and out, and the
# scheme's request formulas for any attribute, as published.
cat >"$w/attacker.lua" <<'LUA'
local C = require('crypto_coconut')
local G1, hs = C.G1, C.hs
local IN = JSON.decode(DATA)
local function g1(text) return ECP.new(O.from_base64(text)) end
local function g2(text) return ECP2.new(O.from_base64(text)) end
local function big(text) return INT.new(O.from_base64(text)) end
local function doc(t)
    if luatype(t) == 'number' then return t end
    if luatype(t) ~= 'table' then return O.to_base64(t) end
    local e = {}
    for k, v in pairs(t) do e[k] = doc(v) end
    return e
end
local function emit(t) print(JSON.encode(doc(t))) end
local function verifier_of(t) return { alpha = g2(t.alpha), beta = g2(t.beta) } end
-- The point that the issuer signs and the holder's ciphertext carries: the
-- commitment itself under the first formulas, a point hashed from it now.
local first_formulas = C._VERSION == 'crypto_coconut.lua 1.1'
local function signed_point(commit)
    if first_formulas then return commit end
    return require('crypto_pairing_proofs').request_point(C.context, commit)
end
local function challenge(name, first_list, list)
    if first_formulas then return C.to_challenge(first_list) end
    return C.to_challenge(name, list)
end
LUA

# Honest parties ----------------------------------------------------------------

completes Registry-keys "$(program "Scenario 'credential': issuer keys" "Given I am 'Registry'" \
    "When I create the issuer keypair" "Then print my 'issuer_keypair'")" "" ""
completes Registry-verifier "$(program "Scenario 'credential': verifier" "Given I am 'Registry'" \
    "Given I have my 'issuer_keypair'" "Then print my 'verifier' from 'issuer_keypair'")" \
    "$w/Registry-keys.json" ""

for holder in Alice Bob Eve; do
    completes "$holder-keys" "$(program "Scenario 'credential': keys" "Given I am '$holder'" \
        "When I create the credential keypair" "Then print my 'credential_keypair'")" "" ""
    completes "$holder-request" "$(program "Scenario 'credential': request" "Given I am '$holder'" \
        "Given I have my 'credential_keypair'" "When I create the credential request" \
        "Then print the 'credential_request'")" "$w/$holder-keys.json" ""
    completes "$holder-signed" "$(sign_request)" "$w/Registry-keys.json" "$w/$holder-request.json"
    completes "$holder-wallet" "$(program "Scenario 'credential': credentials" "Given I am '$holder'" \
        "Given I have my 'credential_keypair'" "Given I have a 'credential_signature'" \
        "When I create the credentials" "Then print my 'credentials'" \
        "Then print my 'credential_keypair'")" "$w/$holder-keys.json" "$w/$holder-signed.json"
    merge "$w/$holder-wallet.json" "$w/Registry-verifier.json" >"$w/$holder-keyring.json"
done

check_proof() {
    program "Scenario 'credential': gatekeeper" "Given I have a 'credential_proof'" \
        "Given I have a 'verifier' in 'Registry'" "When I aggregate the verifiers" \
        "When I verify the credential proof" "Then print 'verified'"
}
completes alice-proof "$(program "Scenario 'credential': proof" "Given I am 'Alice'" \
    "Given I have my 'credential_keypair'" "Given I have my 'credentials'" \
    "Given I have a 'verifier' in 'Registry'" "When I aggregate the verifiers" \
    "When I create the credential proof" "Then print the 'credential_proof'")" \
    "$w/Alice-keyring.json" ""
step alice-proof-checked "$(check_proof)" "$w/Registry-verifier.json" "$w/alice-proof.json" \
    '{"output":["verified"]}'

# 1 and 2: minting ---------------------------------------------------------------

# Mallory's request on the attribute 0, whose commitment [r]G1 she can
# open: under her own key (own); under Alice's key, with the second half of
# the ciphertext solved for so that the proof holds by the first formulas,
# whose challenge left the ciphertext and the key out (alice); or under a
# key solved for, whose private key nobody knows, with a ciphertext [u]G1
# of her choice (chosen). Her secrets go with it, for her own later run.
cat >"$w/mint-request.lua" <<'LUA'
local mode = IN.mode
local d, r, k, u = INT.random(), INT.random(), INT.random(), INT.random()
local commit = G1 * r
local h = signed_point(commit)
local a = G1 * k
local wk, wm, wr = INT.random(), INT.random(), INT.random()
local Aw, Cw = G1 * wk, G1 * wr + hs * wm
local gamma, b, Bw = G1 * d, G1 * u, G1 * INT.random()
if mode == 'own' then
    b, Bw = gamma * k, gamma * wk + h * wm
elseif mode == 'alice' then
    gamma = g1(IN.Alice.credential_request.public)
end
local c = challenge('request', { commit, Aw, Bw, Cw }, { gamma, commit, h, a, b, Aw, Bw, Cw })
local rk, rm, rr = wk - c * k, wm, wr - c * r
-- The check recomputes Bw as [c]b + [rk]gamma + [rm]h: solve for b or gamma.
if mode == 'alice' then b = (Bw - gamma * rk - h * rm) * c:modinv(C.O) end
if mode == 'chosen' then gamma = (Bw - b * c - h * rm) * rk:modinv(C.O) end
local request = { commit = commit, c = { a = a, b = b }, public = gamma,
    pi_s = { c = c, rk = rk, rm = rm, rr = rr } }
if not first_formulas then request.pi_s.version = C.version end
emit({ credential_request = request, mallory = { r = r, k = k, u = u, d = d } })
LUA
# From the issuer's reply: [x]G1 and [y]G1 as they would follow from it,
# then a credential on a secret of Mallory's choice and its proof.
cat >"$w/mint-forge.lua" <<'LUA'
local m = IN.mallory
local r, k, u, d = big(m.r), big(m.k), big(m.u), big(m.d)
local reply = IN.credential_signature
local a_tilde, b_tilde = g1(reply.a_tilde), g1(reply.b_tilde)
local Y = a_tilde * k:modinv(C.O)
local xh = IN.mode == 'own' and b_tilde - a_tilde * d or b_tilde - Y * u
local X = xh * r:modinv(C.O)
local vk = verifier_of(IN.Registry.verifier)
local chosen, t = INT.random(), INT.random()
local forged = { h = G1 * t, s = (X + Y * INT.new(sha256(chosen))) * t }
emit({ credential_proof = C.prove_creds(vk, forged, chosen) })
LUA

printf '{"mode":"own"}' >"$w/mint-own-in.json"
printf '{"mode":"alice","Alice":%s}' "$(cat "$w/Alice-request.json")" >"$w/mint-alice-in.json"
printf '{"mode":"chosen"}' >"$w/mint-chosen-in.json"
for mode in own alice chosen; do
    attack "mint-$mode-request" "$(cat "$w/mint-request.lua")" "$w/mint-$mode-in.json"
    merge "$w/mint-$mode-in.json" "$w/mint-$mode-request.json" >"$w/mint-$mode-data.json"
    # The issuer signs whatever request its checks let through: a request on
    # the attribute 0 hides it, the others must not pass.
    if ! run_step "mint-$mode-signed" "$(sign_request)" "$w/Registry-keys.json" \
        "$w/mint-$mode-data.json"; then
        [ "$mode" != own ] || fail "mint-own: the issuer refused a request on the attribute 0"
        grep -qF 'Error in credential request: proof is invalid (verify_pi_s)' \
            "$w/mint-$mode-signed.err" || fail "mint-$mode: the request failed otherwise"
        continue
    fi
    [ "$mode" != alice ] || fail "mint-alice: the issuer signed a ciphertext nobody can open"
    merge "$w/mint-$mode-data.json" "$w/mint-$mode-signed.json" >"$w/mint-$mode-part.json"
    merge "$w/mint-$mode-part.json" "$w/Registry-verifier.json" >"$w/mint-$mode-reply.json"
    attack "mint-$mode-forge" "$(cat "$w/mint-forge.lua")" "$w/mint-$mode-reply.json"
    refused "mint-$mode-checked" "$(check_proof)" "$w/Registry-verifier.json" \
        "$w/mint-$mode-forge.json" 'Credential proof does not verify (miller loop error)'
done

# 3: a signature moved to another petition ---------------------------------------

sign_petition() {
    program "Scenario 'credential': signer" "Scenario 'petition': sign" "Given I am '$1'" \
        "Given I have my 'credential_keypair'" "Given I have my 'credentials'" \
        "Given I have a 'verifier' in 'Registry'" "When I aggregate the verifiers" \
        "When I create the petition signature '$2'" "Then print the 'petition_signature'"
}
tally() {
    program "Scenario 'credential': owner" "Scenario 'petition': tally" "Given I am '$1'" \
        "Given I have my 'credential_keypair'" "Given I have a 'petition'" \
        "When I create a petition tally" "Then print the 'petition_tally'"
}
completes trees "$(create_petition 'more trees')" "$w/Bob-keys.json" ""
completes cars "$(create_petition 'fewer cars')" "$w/Bob-keys.json" ""
completes alice-trees "$(sign_petition Alice 'more trees')" "$w/Alice-keyring.json" ""
completes alice-cars "$(sign_petition Alice 'fewer cars')" "$w/Alice-keyring.json" ""
merge "$w/trees.json" "$w/Registry-verifier.json" >"$w/collect-1-keys.json"
completes trees-1 "$(collect)" "$w/collect-1-keys.json" "$w/alice-trees.json"

# Cw = [rm]U + [c]zeta is all the challenge saw of the petition: the zeta'
# with [rm]U' + [c]zeta' = Cw makes the proof hold for the petition of U'.
cat >"$w/move.lua" <<'LUA'
local s = IN.petition_signature
local pi = s.proof.pi_v
local c, rm = big(pi.c), big(pi.rm)
local function point_of(uid)
    if first_formulas then return ECP.hashtopoint(uid) end
    return C.petition_point(uid)
end
local from, to = O.from_base64(s.uid_petition), O.from_string('more_trees')
local Cw = point_of(from) * rm + g1(s.uid_signature) * c
local moved = (Cw - point_of(to) * rm) * c:modinv(C.O)
print(JSON.encode({ petition_signature = { proof = s.proof, uid_petition = O.to_base64(to),
    uid_signature = O.to_base64(moved) } }))
LUA
attack moved "$(cat "$w/move.lua")" "$w/alice-cars.json"
merge "$w/trees-1.json" "$w/Registry-verifier.json" >"$w/collect-2-keys.json"
refused trees-2 "$(collect)" "$w/collect-2-keys.json" "$w/moved.json" \
    'verify_cred_petition: invalid challenge'

# 4 and 5: tallies -------------------------------------------------------------------

completes tally-trees "$(tally Bob)" "$w/Bob-keys.json" "$w/trees-1.json"
step counted "$(count)" "$w/trees-1.json" "$w/tally-trees.json" '{"petition_results":1}'

cat >"$w/inflate.lua" <<'LUA'
local p = IN.petition
p.scores.pos.right = O.to_base64(g1(p.scores.pos.right) + hs * INT.new(999))
print(JSON.encode({ petition = p }))
LUA
attack inflated "$(cat "$w/inflate.lua")" "$w/trees-1.json"
refused inflated-count "$(count)" "$w/inflated.json" "$w/tally-trees.json" \
    'verify_tally_petition: challenge fails'

# Eve tallies Bob's petition with her key: through the statement, and with
# the scheme's function in a script of her own.
refused eve-tally "$(tally Eve)" "$w/Eve-keys.json" "$w/trees-1.json" \
    'Petition tally: the credential keypair is not that of the petition owner'
cat >"$w/eve.lua" <<'LUA'
local p = IN.petition
local scores = {
    pos = { left = g1(p.scores.pos.left), right = g1(p.scores.pos.right) },
    neg = { left = g1(p.scores.neg.left), right = g1(p.scores.neg.right) },
}
local tally = C.prove_tally_petition(big(IN.Eve.credential_keypair.private), scores)
tally.uid = O.from_base64(p.uid)
emit({ petition_tally = tally })
LUA
merge "$w/trees-1.json" "$w/Eve-keys.json" >"$w/eve-in.json"
attack eve-scripted "$(cat "$w/eve.lua")" "$w/eve-in.json"
refused eve-count "$(count)" "$w/trees-1.json" "$w/eve-scripted.json" \
    'verify_tally_petition: challenge fails'

# 6: a proof rewritten by an onlooker ------------------------------------------------

cat >"$w/rewrite.lua" <<'LUA'
local proof = IN.credential_proof
local key = RESPONSE
proof.pi_v[key] = O.to_base64(big(proof.pi_v[key]) + C.O)
print(JSON.encode({ credential_proof = proof }))
LUA
for response in rm rr c; do
    attack "rewritten-$response" "$(sed "s/RESPONSE/'$response'/" "$w/rewrite.lua")" \
        "$w/alice-proof.json"
    cmp -s "$w/alice-proof.json" "$w/rewritten-$response.json" && fail "rewriting $response changed nothing"
    refused "rewritten-$response-checked" "$(check_proof)" "$w/Registry-verifier.json" \
        "$w/rewritten-$response.json" "credential_proof field $response is not below the group order"
done

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed" >&2; exit 1; }
echo "coconut attacks: every forgery refused, every honest step completed"
