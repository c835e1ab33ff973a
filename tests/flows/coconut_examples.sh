#!/usr/bin/env bash
# The credential and petition examples run end to end inside the lightweight
# memory manager's pool, every korrin run with a fixed seed of its own, and
# print step by step what their comments promise: the fields of every
# document, the refused second signature and the final results.
set -eu
source "$(dirname "$0")/lib.bash"
korrin=$(cd "$(dirname "$korrin")" && pwd)/$(basename "$korrin")

# A stand-in for korrin that the examples run instead: it adds the pool and a
# seed to the configuration; the seed of the n-th run of an example is the
# SHA-256 of n, twice, so that every party draws numbers of its own.
cat >"$work/korrin" <<'WRAP'
#!/usr/bin/env bash
n=$(( $(cat "$COUNTER") + 1 ))
echo "$n" >"$COUNTER"
half=$(printf 'run %s' "$n" | sha256sum | cut -c1-64)
args=()
while [ $# -gt 0 ]; do
    if [ "$1" = -c ]; then
        args+=(-c "$2,memmanager=lw,rngseed=hex:$half$half")
        shift 2
    else
        args+=("$1")
        shift
    fi
done
exec "$REAL_KORRIN" "${args[@]}"
WRAP
chmod +x "$work/korrin"
export REAL_KORRIN=$korrin COUNTER=$work/counter

example_korrin=$work/korrin

# Every example's runs are counted from 1.
expect_counted_example() {
    echo 0 >"$COUNTER"
    expect_example "$@"
}

expect_counted_example credential_flow.sh "\
A credential from the Registry, proven by Alice to the Gatekeeper
1. Registry creates its issuer keys          -> registry-keys.json       {Registry:{issuer_keypair:{issuer_sign:{x,y},verifier:{alpha,beta}}}}
2. Registry publishes its verifier           -> registry-verifier.json   {Registry:{verifier:{alpha,beta}}}
3. Alice creates her credential keys         -> alice-keys.json          {Alice:{credential_keypair:{private,public}}}
4. Alice requests a credential               -> alice-request.json       {credential_request:{c:{a,b},commit,pi_s:{c,rk,rm,rr,version},public}}
5. Registry signs the request blindly        -> registry-signature.json  {credential_signature:{a_tilde,b_tilde,h},verifier:{alpha,beta}}
6. Alice assembles her credential            -> alice-wallet.json        {Alice:{credential_keypair:{private,public},credentials:{h,s}}}
7. Alice proves her credential               -> alice-proof.json         {credential_proof:{kappa,nu,pi_v:{c,rm,rr,version},sigma_prime:{h_prime,s_prime}}}
8. Gatekeeper checks the proof               -> gatekeeper.json          {output:[]}
Gatekeeper: {\"output\":[\"verified\"]}"

issued() {
    local name=$1 lower
    lower=$(printf '%s' "$name" | tr '[:upper:]' '[:lower:]')
    printf '%-46s -> %-24s %s\n' "3. $name creates a credential key pair" "$lower-keys.json" \
        "{$name:{credential_keypair:{private,public}}}"
    printf '%-46s -> %-24s %s\n' "   $name requests a credential" "$lower-request.json" \
        "{credential_request:{c:{a,b},commit,pi_s:{c,rk,rm,rr,version},public}}"
    printf '%-46s -> %-24s %s\n' "   Registry signs the request blindly" "$lower-signed.json" \
        "{credential_signature:{a_tilde,b_tilde,h}}"
    printf '%-46s -> %-24s %s\n' "   $name assembles the credential" "$lower-wallet.json" \
        "{$name:{credential_keypair:{private,public},credentials:{h,s}}}"
}
signature='{petition_signature:{proof:{kappa,nu,pi_v:{c,rm,rr,version},sigma_prime:{h_prime,s_prime}},uid_petition,uid_signature}}'
petition='{petition:{list:[],owner,scores:{neg:{left,right},pos:{left,right}},uid}}'
expect_counted_example petition_flow.sh "\
A petition signed by three holders of a credential of the Registry
1. Registry creates its issuer keys            -> registry-keys.json       {Registry:{issuer_keypair:{issuer_sign:{x,y},verifier:{alpha,beta}}}}
2. Registry publishes its verifier             -> registry-verifier.json   {Registry:{verifier:{alpha,beta}}}
$(issued Alice)
$(issued Bob)
$(issued Carol)
4. Olivia creates her credential keys          -> olivia-keys.json         {Olivia:{credential_keypair:{private,public}}}
5. Olivia creates the petition                 -> petition-0.json          {petition:{owner,scores:{neg:{left,right},pos:{left,right}},uid}}
6. The clerk checks the new petition           -> clerk-check.json         {output:[]}
7. Alice signs the petition                    -> alice-signature.json     $signature
8. The clerk adds Alice's signature            -> petition-1.json          $petition
7. Bob signs the petition                      -> bob-signature.json       $signature
8. The clerk adds Bob's signature              -> petition-2.json          $petition
7. Carol signs the petition                    -> carol-signature.json     $signature
8. The clerk adds Carol's signature            -> petition-3.json          $petition
7. Alice signs the petition                    -> alice-signature-2.json   $signature
9. The clerk adds Alice's second signature     -> refused: Duplicate petition signature detected
10. Olivia tallies the petition                -> tally.json               {petition_tally:{c,dec:{neg,pos},rx,uid,version}}
11. Anyone counts the signatures               -> results.json             {petition_results}
Result: {\"petition_results\":3}"

[ "$failures" -eq 0 ] || { echo "$failures example(s) failed" >&2; exit 1; }
echo "coconut examples: 2 passed, in the pool"
