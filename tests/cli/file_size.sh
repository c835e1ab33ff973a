# Files above the size cap are refused whole: cutting them would run, or
# decode, something other than what was given.
set -e
source "$(dirname "$0")/lib.bash"

cap=2047999
{ printf 'print("big")\n--'; head -c 3000000 /dev/zero | tr '\0' 'x'; } >"$work/big.lua"
{ printf 'print("fits")\n--'; head -c $((cap - 16)) /dev/zero | tr '\0' 'y'; } >"$work/cap.lua"
{ printf 'print("over")\n--'; head -c $((cap - 15)) /dev/zero | tr '\0' 'y'; } >"$work/over.lua"
[ "$(stat -c %s "$work/cap.lua")" -eq $cap ] || fail "fixture size"
echo 'print(#DATA)' >"$work/len.lua"

# name:args:expected stdout when the file fits, or "refused"
while IFS=: read -r name file args expected; do
    # shellcheck disable=SC2086
    run -c debug=0 ${args//WORK/$work} "$work/$file"
    if [ "$expected" = refused ]; then
        expect_status 2 "$name"
        expect_stderr "is too big: the limit is $cap bytes" "$name: the refusal says why"
        [ ! -s "$work/out" ] || fail "$name: nothing runs"
    else
        expect_status 0 "$name"
        expect_stdout "$expected" "$name"
    fi
done <<'CASES'
a script far above the cap:big.lua::refused
a script one byte above the cap:over.lua::refused
a script at the cap:cap.lua::fits
DATA one byte above the cap:len.lua:-a WORK/over.lua:refused
DATA at the cap:len.lua:-a WORK/cap.lua:2047999
CASES

# The same refusal for a pipe, which has no size to look at.
set +e
cat "$work/over.lua" | "$korrin" -c debug=0 - >"$work/out" 2>"$work/err"
status=$?
set -e
expect_status 2 "a script piped in above the cap"
expect_stderr "stdin is too big" "the piped script is refused"

finish
