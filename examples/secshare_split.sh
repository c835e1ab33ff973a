#!/usr/bin/env bash
# A secret split among five parties and composed by three of them.
#
# A dealer splits a secret into five Shamir shares of quorum 3: each share is
# a point of a random polynomial of degree 2 modulo the pairing group order,
# whose value at zero is the secret. Any three shares give the secret back;
# one or two say nothing about it. Every party runs korrin on its own, and
# every run prints one JSON document that the next step takes as input.
# Every share states the quorum of its split, so two shares alone are
# refused instead of composing a wrong secret.
#
# Usage: examples/secshare_split.sh [path/to/korrin]   (default out/build/korrin)
#        SHOW_DOCUMENTS=1 examples/secshare_split.sh   also prints every document,
#                                                      shares included
#        SEED=text examples/secshare_split.sh          every run seeded from the text,
#                                                      so the same shares every time
set -euo pipefail
# korrin, $work, party, refused and without_values live in examples/lib.bash.
source "$(dirname "$0")/lib.bash" "$@"

# The fields of a document without their values; repeated objects of an
# array are counted (where lib.bash lists each one):
# {secret_shares:[5 x {quorum,x,y}]}.
fields_of() {
    without_values <"$1" |
        awk '{ while (match($0, /(\{[a-z_,]*\},)+\{[a-z_,]*\}/)) {
                   run = substr($0, RSTART, RLENGTH); n = gsub(/\},\{/, "},{", run) + 1
                   run = substr(run, 1, index(run, "}"))
                   $0 = substr($0, 1, RSTART - 1) n " x " run substr($0, RSTART + RLENGTH) }
               print }'
}

# The share number N of the dealer's document, as a compact object.
share_of() {
    sed -e 's/^{"secret_shares":\[//' -e 's/\]}$//' -e 's/},{/}\n{/g' "$work/shares.json" |
        sed -n "${1}p"
}

# holders OUTPUT NAME...: the shares the parties bring, by name, as one
# document {"secret_shares":{"Alice":{...},...}}.
holders() {
    local output=$1 joined='' name
    shift
    for name in "$@"; do
        joined+="${joined:+,}\"$name\":$(sed -E 's/^\{"[^"]+":\{"secret_share":(.*)\}\}$/\1/' \
            "$work/$(echo "$name" | tr 'A-Z' 'a-z')-share.json")"
    done
    printf '{"secret_shares":{%s}}' "$joined" >"$work/$output"
}

echo "A secret split among five parties, composed by three of them"

# 1. The dealer splits the secret into 5 shares, any 3 of which compose it.
# The secret is a text of at most 32 bytes.
printf '{"secret":"The vault code is 4711."}' >"$work/secret.json"
party "1. The dealer splits the secret" shares.json -a "$work/secret.json" <<'KOR'
rule check version 1.0.0
Scenario 'secshare': the dealer splits the secret
Given I have a 'string' named 'secret'
When I create the secret shares of 'secret' with '5' quorum '3'
Then print the 'secret shares'
KOR

# 2 to 6. The dealer hands one share to each party (in real life over a
# private channel). Each party checks that what it received is a share, and
# keeps it under its own name.
n=1
for name in Alice Bob Carol Dave Eve; do
    printf '{"secret_share":%s}' "$(share_of $n)" >"$work/handed-$n.json"
    party "$((n + 1)). $name receives share $n" "$(echo "$name" | tr 'A-Z' 'a-z')-share.json" \
        -a "$work/handed-$n.json" <<KOR
rule check version 1.0.0
Scenario 'secshare': $name keeps a share
Given I am '$name'
Given I have a 'single share' named 'secret share'
Then print my 'secret share'
KOR
    n=$((n + 1))
done

# 7. Alice, Carol and Eve bring their shares together: three is the quorum,
# and the secret comes back.
holders three.json Alice Carol Eve
party "7. Alice, Carol and Eve compose the secret" composed.json -a "$work/three.json" <<'KOR'
rule check version 1.0.0
Scenario 'secshare': three holders compose the secret
Given I have a 'secret shares'
When I compose the secret using 'secret shares'
Then print the 'secret' as 'string'
KOR

# 8. Bob and Dave alone are below the quorum: the run is refused, and no
# secret, right or wrong, is printed.
holders two.json Bob Dave
refused "8. Bob and Dave try on their own" refused.json -a "$work/two.json" <<'KOR'
rule check version 1.0.0
Scenario 'secshare': two holders try to compose the secret
Given I have a 'secret shares'
When I compose the secret using 'secret shares'
Then print the 'secret' as 'string'
KOR

echo "Composed by Alice, Carol and Eve: $(sed -E 's/^\{"secret":"(.*)"\}$/\1/' "$work/composed.json")"
