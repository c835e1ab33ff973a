# The lightweight manager's pool takes its size from lwpoolsize: a document
# of a megabyte, which does not fit the default pool of 4096000 bytes, runs
# in a larger one, prints the same result as under the system manager, and
# a pool too small for it fails with the allocator's error, not a crash.
set -e
source "$(dirname "$0")/lib.bash"

head -c 1048576 /dev/zero | tr '\0' 'a' >"$work/text"
printf '{"big":"%s"}' "$(cat "$work/text")" >"$work/data.json"
printf "rule check version 1.0.0\nGiven I have a 'string' named 'big'\nThen print the 'big'\n" \
    >"$work/echo.kor"

run -z -c debug=0 -a "$work/data.json" "$work/echo.kor"
expect_status 0 "the megabyte document under the system manager"
cp "$work/out" "$work/expected"

run -z -c debug=0,memmanager=lw -a "$work/data.json" "$work/echo.kor"
expect_status 1 "the megabyte document in the default pool"
expect_stderr "not enough memory" "a pool too small reports the memory it lacks"

run -z -c debug=0,memmanager=lw,lwpoolsize=64000000 -a "$work/data.json" "$work/echo.kor"
expect_status 0 "the megabyte document in a pool of 64000000 bytes"
cmp -s "$work/out" "$work/expected" || fail "the larger pool prints the same result"

run -c debug=0,memmanager=lw,lwpoolsize=1000 -a "$work/data.json" "$work/echo.kor"
expect_status 2 "a pool size below the least the pool takes is refused"
expect_stderr "lwpoolsize expects a number of bytes from 65536 to 1073741824" "the refusal"
finish
