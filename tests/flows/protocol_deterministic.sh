#!/usr/bin/env bash
# Two weak spots that a run reports at the default verbosity. Under one
# rngseed every draw repeats, and the run says once that its generator is for
# tests only; runs without a seed draw afresh and say nothing. Even so, two
# messages sealed under one seed and one key do not share their GCM iv (which
# would give one plaintext from the other and the XOR of the ciphertexts):
# the iv depends on the message too, and only the same message sealed again
# gets the same iv. A shared secret is hashed once without salt: a
# passphrase is warned about, 32 random bytes are not.
set -eu
source "$(dirname "$0")/lib.bash"

seal_with_secret() {
    printf '%s\n' "rule check version 1.0.0" "Scenario 'ecdh': sealing" \
        "Given I have a '$1' named 'secret'" "Given I have a 'string' named 'message'" \
        "When I encrypt the secret message 'message' with 'secret'" \
        "Then print the 'secret message'"
}

# unseeded NAME PROGRAM KEYS DATA: a run with the system's seed.
unseeded() {
    local name=$1
    printf '%s\n' "$2" >"$work/$name.kor"
    "$korrin" -c debug=1 -k "$3" -a "$4" -z "$work/$name.kor" >"$work/$name.json" \
        2>"$work/$name.err" || fail "$name did not complete"
}

iv_of() { sed -E 's/.*"iv":"([^"]*)".*/\1/' "$work/$1.json"; }

w=$work
deterministic='Random seed is external: the generator is deterministic, for tests only'
short_secret='Shared secret of 28 bytes: it is hashed once without salt, so a guessable secret'
short_secret+=' falls to offline guessing; use 32 random bytes'
printf '{"secret":"correct horse battery staple"}' >"$w/passphrase-secret.json"
printf '{"secret":"%s"}' "$(head -c 32 /dev/urandom | base64 -w 0)" >"$w/random-secret.json"
printf '{"message":"first"}' >"$w/first.json"
printf '{"message":"other"}' >"$w/second.json"

# Seeded: the same seed (from the same step name) for every run. Another
# message gets another iv; the same message sealed again, the same document.
completes seeded "$(seal_with_secret base64)" "$w/random-secret.json" "$w/first.json"
cp "$w/seeded.json" "$w/seeded-first.json"
warned seeded "$deterministic"
[ "$(grep -cF -- "$deterministic" "$w/seeded.err")" -eq 1 ] || fail "the seed is reported once"
completes seeded "$(seal_with_secret base64)" "$w/random-secret.json" "$w/second.json"
[ "$(iv_of seeded)" != "$(sed -E 's/.*"iv":"([^"]*)".*/\1/' "$w/seeded-first.json")" ] ||
    fail "one seed repeats the iv for another message"
completes seeded "$(seal_with_secret base64)" "$w/random-secret.json" "$w/first.json"
cmp -s "$w/seeded.json" "$w/seeded-first.json" || fail "one seed seals one message alike"

# Unseeded: fresh ivs, no warning.
unseeded fresh-first "$(seal_with_secret base64)" "$w/random-secret.json" "$w/first.json"
unseeded fresh-second "$(seal_with_secret base64)" "$w/random-secret.json" "$w/second.json"
[ "$(iv_of fresh-first)" != "$(iv_of fresh-second)" ] || fail "unseeded runs draw fresh ivs"
not_warned fresh-first "$deterministic"

# A passphrase as shared secret is warned about; 32 random bytes are not.
completes passphrase "$(seal_with_secret string)" "$w/passphrase-secret.json" "$w/first.json"
warned passphrase "$short_secret"
not_warned fresh-first 'Shared secret of'

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed" >&2; exit 1; }
echo "protocol deterministic: seeded runs and short secrets are reported"
