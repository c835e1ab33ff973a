#!/usr/bin/env bash
# The secret sharing and proximity tracing examples run end to end under a
# fixed seed and print, step by step, what their comments promise. The same
# seed gives the same documents, another seed other ones; in the documents,
# Bob's phone lists exactly Alice's published key once per contact.
set -eu
source "$(dirname "$0")/lib.bash"

# run_example SCRIPT SEED OUTPUT: the example with every document shown.
run_example() {
    SEED=$2 SHOW_DOCUMENTS=1 "$examples/$1" "$korrin" >"$work/$3" 2>&1 || {
        fail "$1 did not complete under seed $2:"
        cat "$work/$3" >&2
    }
}

# expect_seeded_example SCRIPT EXPECTED: the summary is EXPECTED, under a
# fixed seed that gives the same documents twice, and another seed other
# documents.
expect_seeded_example() {
    local script=$1 expected=$2
    run_example "$script" "flow test" first
    run_example "$script" "flow test" again
    run_example "$script" "another seed" other
    cmp -s "$work/first" "$work/again" || fail "$script: the same seed gave other documents"
    cmp -s "$work/first" "$work/other" && fail "$script: another seed gave the same documents"
    same_output "$script" "$(grep -v '^     ' "$work/first")" "$expected"
}

# The document shown after the step that wrote OUTPUT.
document_after() { grep -A1 -F -- "-> $1" "$work/first" | sed -n '2s/^     //p'; }

expect_seeded_example secshare_split.sh "\
A secret split among five parties, composed by three of them
1. The dealer splits the secret              -> shares.json          {secret_shares:[5 x {quorum,x,y}]}
2. Alice receives share 1                    -> alice-share.json     {Alice:{secret_share:{quorum,x,y}}}
3. Bob receives share 2                      -> bob-share.json       {Bob:{secret_share:{quorum,x,y}}}
4. Carol receives share 3                    -> carol-share.json     {Carol:{secret_share:{quorum,x,y}}}
5. Dave receives share 4                     -> dave-share.json      {Dave:{secret_share:{quorum,x,y}}}
6. Eve receives share 5                      -> eve-share.json       {Eve:{secret_share:{quorum,x,y}}}
7. Alice, Carol and Eve compose the secret   -> composed.json        {secret}
8. Bob and Dave try on their own             -> refused: 2 shares given, the quorum is 3
Composed by Alice, Carol and Eve: The vault code is 4711."
[ "$(document_after composed.json)" = '{"secret":"The vault code is 4711."}' ] ||
    fail "secshare_split.sh: the composed document is $(document_after composed.json)"

expect_seeded_example dp3t_tracing.sh "\
Proximity tracing: Alice and Frank broadcast, Bob and Carol listen, Alice tests positive
1. Alice's phone draws its day key             -> alice-key.json     {secret_day_key}
2. Frank's phone draws its day key             -> frank-key.json     {secret_day_key}
3. Alice's phone broadcasts today's ids        -> alice-day1.json    {ephemeral_ids:[97]}
4. Frank's phone broadcasts today's ids        -> frank-day1.json    {ephemeral_ids:[97]}
5. Next day: Alice's phone renews its key      -> alice-day2.json    {ephemeral_ids:[97],secret_day_key}
   day two's ids in common with day one's: 0
6. Alice's day-one key is published            -> published.json     {list_of_infected:[1]}
7. Bob's phone traces                          -> bob-traced.json    {proximity_tracing:[4]}
8. Carol's phone traces                        -> carol-traced.json  {proximity_tracing:[0]}
Bob's phone: 4 contacts with an infected phone (a match)
Carol's phone: 0 contacts (a miss)"
alice_key=$(document_after alice-key.json | sed -E 's/^\{"secret_day_key":(".*")\}$/\1/')
[ "$(document_after bob-traced.json)" = "{\"proximity_tracing\":[$alice_key,$alice_key,$alice_key,$alice_key]}" ] ||
    fail "dp3t_tracing.sh: Bob's phone traced $(document_after bob-traced.json), not Alice's key $alice_key four times"
[ "$(document_after carol-traced.json)" = '{"proximity_tracing":[]}' ] ||
    fail "dp3t_tracing.sh: Carol's phone traced $(document_after carol-traced.json)"

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed" >&2; exit 1; }
echo "secshare and dp3t examples: 2 passed under fixed seeds"
