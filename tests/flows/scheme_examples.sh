#!/usr/bin/env bash
# The Lua examples of the ElGamal, ABC and Schnorr libraries run inside the
# lightweight memory manager's pool, without a seed and with two fixed ones,
# and print what their comments promise. Which check refuses a changed
# Schnorr signature depends on the random values, so those lines are
# matched by their common start.
set -eu
korrin=${1:?path to korrin}
examples=$(cd "$(dirname "$0")/../../examples" && pwd)
failures=0

# The 64-byte seed of a text.
seed_of() {
    local half
    half=$(printf '%s' "$1" | sha256sum | cut -c1-64)
    printf '%s%s' "$half" "$half"
}

# expect SCRIPT EXPECTED: under every configuration, the example prints
# lines that match EXPECTED, one extended regular expression per line.
expect() {
    local script=$1 expected=$2 conf actual
    for conf in "debug=0,memmanager=lw" \
        "debug=0,memmanager=lw,rngseed=hex:$(seed_of one)" \
        "debug=0,memmanager=lw,rngseed=hex:$(seed_of two)"; do
        if ! actual=$("$korrin" -c "$conf" "$examples/$script" 2>&1); then
            echo "FAILED: $script did not complete under $conf:" >&2
            echo "$actual" >&2
            failures=$((failures + 1))
            continue
        fi
        if [ "$(printf '%s\n' "$actual" | wc -l)" -ne "$(printf '%s\n' "$expected" | wc -l)" ] ||
            ! paste -d '\n' <(printf '%s\n' "$expected") <(printf '%s\n' "$actual") |
            while IFS= read -r pattern && IFS= read -r line; do
                [[ $line =~ ^$pattern$ ]] || exit 1
            done; then
            echo "FAILED: $script under $conf printed:" >&2
            echo "$actual" >&2
            echo "--- expected lines matching:" >&2
            echo "$expected" >&2
            failures=$((failures + 1))
        fi
    done
}

expect elgamal_tally.lua "\
1\. Olivia publishes her public key
2\. Five neighbours commit to their answers
3\. The clerk adds the answer of Alice
3\. The clerk adds the answer of Bob
3\. The clerk adds the answer of Carol
3\. The clerk adds the answer of Dave
3\. The clerk adds the answer of Eve
   a forged commitment is refused
4\. Olivia publishes the tally
5\. Trees to be planted: 21
   a total moved by 500 is refused"

expect abc_credential.lua "\
1\. The library publishes its verifier
2\. Alice requests a credential
3\. The library signs the request blindly
4\. Alice assembles her credential
5\. The door accepts two proofs, unlinkable: true
   a proof without the secret is refused
6\. The desk lends the book to a holder it cannot name
7\. Alice asks for the same book again: refused; for another book: lent
   the proof of one lending moved to another is refused"

refused='refused \(Verification failed(, y is odd)?\)'
expect schnorr_signature.lua "\
1\. Alice publishes a public key of 48 bytes
2\. Alice signs the message: 80 bytes
3\. Bob verifies it: true
4\. The changed message is $refused
   Another key is $refused
5\. A second signature differs: true, verifies: true"

[ "$failures" -eq 0 ] || { echo "$failures example run(s) failed" >&2; exit 1; }
echo "scheme examples: 3 passed, each without a seed and with two"
