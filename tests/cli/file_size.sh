# Scripts over the size cap are cut at it, with a warning.
set -e
source "$(dirname "$0")/lib.bash"

# A comment line of three million bytes: cut, the script still runs.
{ printf 'print("big")\n--'; head -c 3000000 /dev/zero | tr '\0' 'x'; } >"$work/big.lua"
run -c debug=2 "$work/big.lua"
expect_status 0 "a cut script still runs"
expect_stderr "File too big, truncated at maximum supported size" "the cut is reported"
expect_stdout "big" "the start of the script runs"

# Exactly at the cap: read whole, no warning.
{ printf 'print("fits")\n--'; head -c $((2047999 - 16)) /dev/zero | tr '\0' 'y'; } >"$work/cap.lua"
[ "$(stat -c %s "$work/cap.lua")" -eq 2047999 ] || fail "fixture size"
run -c debug=2 "$work/cap.lua"
expect_status 0 "a script at the cap"
expect_no_stderr "File too big" "a script at the cap is not cut"

finish
