#!/usr/bin/env bash
# A dealer splits a secret into 5 shares of quorum 3 and hands them out.
# Mallory, one holder, wants the holders to compose a secret of her choosing,
# or another one than the dealer's, with nothing but the shares she was given
# or saw. A share at x = 0, or at x = r (the group order, the same point),
# would decide the secret alone: it is refused. A share she changes, composed
# with more than a quorum of genuine ones, does not lie on the polynomial the
# first quorum of the shares defines: the composition is refused, naming the
# share that does not fit.
set -eu
source "$(dirname "$0")/lib.bash"

secret='The vault code is 4711.'
printf '{"secret":"%s"}' "$secret" >"$work/secret.json"

split="rule check version 1.0.0
Scenario 'secshare': the dealer splits the secret
Given I have a 'string' named 'secret'
When I create the secret shares of 'secret' with '5' quorum '3'
Then print the 'secret shares'"
compose="rule check version 1.0.0
Scenario 'secshare': the holders compose the secret
Given I have a 'secret shares'
When I compose the secret using 'secret shares'
Then print the 'secret' as 'string'"

# The group order r, and the secret Mallory would have composed, in base64.
order='AQAgAYAMALgJwEQByBaYs4HeBfCVoSDTlzsgmev+vAAB'
wanted=$(printf 'Pay Mallory.' | base64)

# compose_from NAME SHARE...: the holders' document of the shares given, as
# whole JSON objects, in that order.
compose_from() {
    local name=$1 joined=''
    shift
    for share in "$@"; do joined+="${joined:+,}$share"; done
    printf '{"secret_shares":[%s]}' "$joined" >"$work/$name-shares.json"
}
stopped() { fails_with "$5" "$@"; }

run_step dealer "$split" "" "$work/secret.json" || fail "the dealer's run did not complete"
sed -e 's/^{"secret_shares":\[//' -e 's/\]}$//' -e 's/},{/}\n{/g' "$work/dealer.json" >"$work/shares"
share() { sed -n "${1}p" "$work/shares"; }
y_of() { share "$1" | sed -E 's/.*"y":"([^"]*)".*/\1/'; }

# Honest: four genuine shares agree.
compose_from genuine "$(share 1)" "$(share 2)" "$(share 3)" "$(share 4)"
step genuine "$compose" "" "$work/genuine-shares.json" "{\"secret\":\"$secret\"}"

# Attack: a share at zero (or at r) that holds Mallory's secret, with two
# genuine shares or with all the others.
for x in AA== "$order"; do
    forged="{\"quorum\":3,\"x\":\"$x\",\"y\":\"$wanted\"}"
    compose_from "at-$x" "$(share 1)" "$(share 2)" "$forged"
    stopped "at-zero-${#x}" "$compose" "" "$work/at-$x-shares.json" \
        "Error calling compose_shared_secret: share 3 has x = 0 modulo the group order"
    compose_from "all-at-$x" "$forged" "$(share 1)" "$(share 2)" "$(share 3)" "$(share 4)"
    stopped "all-at-zero-${#x}" "$compose" "" "$work/all-at-$x-shares.json" \
        "Error calling compose_shared_secret: share 1 has x = 0 modulo the group order"
done

# Attack: Mallory's share 4 with another y (the y of share 5), beside three
# genuine shares, last or first.
tampered=$(share 4 | sed -E "s/\"y\":\"[^\"]*\"/\"y\":\"$(y_of 5)\"/")
compose_from tampered-last "$(share 1)" "$(share 2)" "$(share 3)" "$tampered"
stopped tampered-last "$compose" "" "$work/tampered-last-shares.json" \
    "Error calling compose_shared_secret: share 4 does not lie on the polynomial of shares 1, 2, 3"
compose_from tampered-first "$tampered" "$(share 1)" "$(share 2)" "$(share 3)"
stopped tampered-first "$compose" "" "$work/tampered-first-shares.json" \
    "Error calling compose_shared_secret: share 4 does not lie on the polynomial of shares 1, 2, 3"

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed" >&2; exit 1; }
echo "secshare: shares at zero and shares off the polynomial are refused"
