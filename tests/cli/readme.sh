# What the README shows a new user is what korrin does: the output block of
# the example that `make` runs, and the bytes of the worked example of the
# canonical form.
set -e
source "$(dirname "$0")/lib.bash"
root=$(cd "$(dirname "$0")/../.." && pwd)
readme="$root/README.md"

# The block that starts with the example's header line, up to its fence.
awk '/^== example: / { on = 1 } on && /^```/ { exit } on { print }' "$readme" >"$work/shown"
[ -s "$work/shown" ] || fail "the README shows no example output"
(cd "$root" && ./examples/run-example "$korrin") >"$work/ran" 2>"$work/err" ||
    fail "examples/run-example failed"
diff "$work/shown" "$work/ran" >&2 || fail "the README's example output differs from the run"

# The hexadecimal column of the worked example, joined, against the signed
# message korrin builds from the same document read as a string dictionary.
awk '/^6b6f7272696e2d7369676e61747572652d76313a/ { on = 1 }
     on && /^```/ { exit }
     on { line = $1; if (length($1) == 10 && $2 ~ /^[0-9a-f]+$/) line = line $2; printf "%s", line }' \
    "$readme" >"$work/shown_hex"
[ -s "$work/shown_hex" ] || fail "the README shows no canonical example"
script='local v = {to = O.from_string("Bob"), amount = 120, items = {O.from_string("bell")}}
print(KOR.signed_message(v):hex())'
run_stdin "$script" -c debug=0
expect_status 0 "the signed message of the worked example"
expect_stdout "$(cat "$work/shown_hex")" "the README's canonical bytes"

finish
