#!/usr/bin/env bash
# Every shell example repeats under SEED (its documents byte for byte) and
# finds korrin on PATH when given the command's name.
set -eu
source "$(dirname "$0")/lib.bash"
root=$(cd "$(dirname "$0")/../.." && pwd)
bin=$(cd "$(dirname "$korrin")" && pwd)

for example in "$root"/examples/*.sh; do
    name=$(basename "$example")
    first=$(cd "$root" && SEED=repeat SHOW_DOCUMENTS=1 "$example" "$korrin" 2>&1) ||
        { fail "$name failed under SEED"; continue; }
    second=$(cd "$root" && SEED=repeat SHOW_DOCUMENTS=1 "$example" "$korrin" 2>&1)
    [ "$first" = "$second" ] || fail "$name does not repeat under SEED"
    other=$(cd "$root" && SEED=other SHOW_DOCUMENTS=1 "$example" "$korrin" 2>&1)
    [ "$first" != "$other" ] || fail "$name ignores SEED: another seed gives the same documents"
done

# By name, on PATH, from any folder.
(cd "$work" && PATH="$bin:$PATH" "$root/examples/ecdh_alice_bob.sh" korrin >"$work/by-name" 2>&1) ||
    fail "an example given the name korrin does not find it on PATH: $(tail -n 2 "$work/by-name")"
grep -qF "Bob read:" "$work/by-name" || fail "the example by name completes"

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed" >&2; exit 1; }
