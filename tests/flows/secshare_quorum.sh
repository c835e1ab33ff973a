#!/usr/bin/env bash
# A dealer splits a secret into 5 shares of quorum 3. Every run has a fixed
# seed of its own: the dealer's run gives the same shares every time, and a
# run with another seed gives others. Every subset of three, four or five of
# the shares composes the secret in a run of its own, in several orders (all
# six for three shares); one or two shares are refused. Where python3 is
# found, it checks apart from korrin that the shares are points of one
# polynomial modulo r whose value at zero is the secret.
set -eu
source "$(dirname "$0")/lib.bash"

secret='The vault code is 4711.'
printf '{"secret":"%s"}' "$secret" >"$work/secret.json"

split='rule check version 1.0.0
Scenario '"'secshare'"': the dealer splits the secret
Given I have a '"'string'"' named '"'secret'"'
When I create the secret shares of '"'secret'"' with '"'5'"' quorum '"'3'"'
Then print the '"'secret shares'"''
compose='rule check version 1.0.0
Scenario '"'secshare'"': the holders compose the secret
Given I have a '"'secret shares'"'
When I compose the secret using '"'secret shares'"'
Then print the '"'secret'"' as '"'string'"''

# The shares of a dealer's document, one compact object per line.
shares_of() { sed -e 's/^{"secret_shares":\[//' -e 's/\]}$//' -e 's/},{/}\n{/g' "$1"; }

# stopped NAME PROGRAM KEYS DATA MESSAGE: the run fails with MESSAGE on the
# error stream (raised by the scheme, not by a statement's check) and
# prints nothing.
stopped() { fails_with "$5" "$@"; }

# holders NAME I J ...: the document of the shares I, J, ... (1 to 5) in
# that order.
holders() {
    local name=$1 joined='' i
    shift
    for i in "$@"; do joined+="${joined:+,}$(sed -n "${i}p" "$work/shares")"; done
    printf '{"secret_shares":[%s]}' "$joined" >"$work/$name.json"
}

run_step dealer "$split" "" "$work/secret.json" || fail "the dealer's run did not complete"
cp "$work/dealer.json" "$work/first-split.json"
shares_of "$work/dealer.json" >"$work/shares"
[ "$(wc -l <"$work/shares")" -eq 5 ] || fail "the dealer made $(wc -l <"$work/shares") shares, not 5"
grep -c '^{"quorum":3,"x":"[^"]*","y":"[^"]*"}$' "$work/shares" | grep -qx 5 ||
    fail "the shares are not {quorum, x, y}: $(cat "$work/shares")"

# The seed alone decides the shares.
run_step dealer "$split" "" "$work/secret.json"
cmp -s "$work/dealer.json" "$work/first-split.json" || fail "the same seed gave other shares"
run_step dealer-other-seed "$split" "" "$work/secret.json"
cmp -s "$work/dealer-other-seed.json" "$work/first-split.json" && fail "another seed gave the same shares"

expected="{\"secret\":\"$secret\"}"
composed=0
# compose_in ORDER...: each order of a subset composes in its own run.
compose_in() {
    local order
    for order in "$@"; do
        holders "compose-$order" $(echo "$order" | sed 's/./& /g')
        step "composed-$order" "$compose" "" "$work/compose-$order.json" "$expected"
        composed=$((composed + 1))
    done
}
for a in 1 2 3 4 5; do
    for b in $(seq $((a + 1)) 5); do
        for c in $(seq $((b + 1)) 5); do
            compose_in "$a$b$c" "$a$c$b" "$b$a$c" "$b$c$a" "$c$a$b" "$c$b$a"
            for d in $(seq $((c + 1)) 5); do compose_in "$a$b$c$d" "$d$b$a$c"; done
        done
    done
done
compose_in 12345 53142
[ "$composed" -eq 72 ] || fail "composed $composed times, expected 60 + 10 + 2"

refusals=0
for subset in 1 2 3 4 5 12 13 14 15 23 24 25 34 35 45; do
    holders "few-$subset" $(echo "$subset" | sed 's/./& /g')
    stopped "too-few-$subset" "$compose" "" "$work/few-$subset.json" \
        "Error calling compose_shared_secret: ${#subset} shares given, the quorum is 3"
    refusals=$((refusals + 1))
done
[ "$refusals" -eq 15 ] || fail "refused $refusals subsets, expected 15"

# Independently of korrin: the shares interpolate to the secret modulo r.
if command -v python3 >/dev/null; then
    python3 - "$work/shares" "$secret" <<'PY' || fail "the shares are not points of a polynomial with the secret at zero"
import base64, itertools, json, sys
r = 0x1002001800C00B809C04401C81698B381DE05F095A120D3973B2099EBFEBC0001
points = []
for line in open(sys.argv[1]):
    share = json.loads(line)
    points.append((int.from_bytes(base64.b64decode(share["x"]), "big"),
                   int.from_bytes(base64.b64decode(share["y"]), "big")))
assert all(0 < x < r and y < r for x, y in points)
assert len({x for x, _ in points}) == 5
secret = int.from_bytes(sys.argv[2].encode(), "big")
def at_zero(chosen):
    total = 0
    for i, (xi, yi) in enumerate(chosen):
        num, den = 1, 1
        for j, (xj, _) in enumerate(chosen):
            if i != j:
                num, den = num * xj % r, den * (xj - xi) % r
        total += yi * num * pow(den, -1, r)
    return total % r
for k in (3, 4, 5):
    for chosen in itertools.combinations(points, k):
        assert at_zero(chosen) == secret
# and two shares alone say nothing of it
assert all(at_zero(pair) != secret for pair in itertools.combinations(points, 2))
PY
else
    echo "python3 not found: the shares were checked by korrin's own compositions only"
fi

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed" >&2; exit 1; }
echo "secshare 3 of 5: $composed compositions across runs gave the secret, $refusals too-few refused"
