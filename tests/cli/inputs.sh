# Scripts and inputs from pipes and standard input, inputs holding zero
# bytes, and a result that cannot be written.
set -e
source "$(dirname "$0")/lib.bash"
echo '{"n":"from keys"}' >"$work/keys.json"
echo 'print(KEYS, DATA)' >"$work/show.lua"

set +e
"$korrin" -c debug=0 -k <(cat "$work/keys.json") -a <(echo data) <(cat "$work/show.lua") \
    >"$work/out" 2>"$work/err"
status=$?
set -e
expect_status 0 "process substitutions"
expect_stdout $'{"n":"from keys"}\n\tdata' "inputs and script read from pipes"

run_stdin 'print(DATA)' -c debug=0 -a "$work/keys.json" -
expect_stdout '{"n":"from keys"}' "- names standard input for the script"
set +e
"$korrin" -c debug=0 -a - "$work/show.lua" <"$work/keys.json" >"$work/out" 2>"$work/err"
status=$?
set -e
expect_status 0 "- for DATA"
expect_stdout $'nil\t{"n":"from keys"}' "- names standard input for DATA"

# A CBOR document printed by one run is read back whole by the next, also
# when it holds zero bytes (the number 0 is one).
printf "rule output format cbor\nGiven nothing\nWhen I set 'n' to '0' as 'number'\nThen print the 'n'\n" >"$work/write.zen"
printf "rule input format cbor\nGiven I have a 'number' named 'n'\nThen print the 'n'\n" >"$work/read.zen"
run -z -c debug=0 "$work/write.zen"
expect_status 0 "a CBOR document is written"
cp "$work/out" "$work/doc.cbor"
od -An -tx1 "$work/doc.cbor" | grep -q ' 00' || fail "the fixture holds a zero byte"
run -z -c debug=0 -a "$work/doc.cbor" "$work/read.zen"
expect_status 0 "the CBOR document is read back"
expect_stdout '{"n":0}' "the number 0 survives the round trip"

# A script, Korscript program or library holding a zero byte is refused with the line it is on,
# never run up to it.
printf "print('partial')\n\0error('x')\n" >"$work/zero.lua"
printf "Given nothing\nThen print 'x'\0\nThen print 'y'\n" >"$work/zero.zen"
run -c debug=0 "$work/zero.lua"
expect_status 1 "a Lua script with a zero byte"
expect_stdout "" "nothing of the script runs"
expect_stderr "zero.lua:2: zero byte in the text (byte 18)" "the line of the zero byte"
run -z -c debug=0 "$work/zero.zen"
expect_status 1 "a Korscript program with a zero byte"
expect_stderr "zero.zen:2: zero byte in the text" "the program line of the zero byte"
run -c debug=0 -l "$work/zero.lua" "$work/show.lua"
expect_status 1 "a library with a zero byte"
expect_stdout "" "the script does not run after a refused library"
expect_stderr "zero.lua:2: zero byte in the text" "the library's line of the zero byte"

# A result that cannot be written is a failure.
for target in /dev/full closed; do
    set +e
    if [ "$target" = closed ]; then
        "$korrin" -c debug=0 "$work/show.lua" >&- 2>"$work/err"
    else
        "$korrin" -c debug=0 "$work/show.lua" >"$target" 2>"$work/err"
    fi
    status=$?
    set -e
    expect_status 1 "output to $target"
    expect_stderr "cannot write the result" "output to $target is reported"
done

finish
