# Errors say what failed and where, at the default verbosity.
set -e
source "$(dirname "$0")/lib.bash"
export NO_COLOR=1
echo '{}' >"$work/empty.json"
echo '{"a":' >"$work/broken.json"
seed=$(printf '0123456789abcdef%.0s' 1 2 3 4 5 6 7 8)

# Korscript programs: name|program (\n between lines)|options|expected stderr fragments (;)
while IFS='|' read -r name program args fragments; do
    printf '%b' "$program" >"$work/prog.zen"
    # shellcheck disable=SC2086
    run -z ${args//WORK/$work} "$work/prog.zen"
    expect_status 1 "$name"
    IFS=';' read -ra wanted <<<"$fragments"
    for f in "${wanted[@]}"; do expect_stderr "$f" "$name"; done
done <<'CASES'
a missing input|rule check version 1.0.0\nGiven I have a 'string' named 'message'\nThen print the 'message'|-a WORK/empty.json|prog.zen:2: Given I have a 'string' named 'message': Cannot find 'message'
an unknown statement|\n\nGiven nothing\nWhen I frobnicate the 'x'|-c debug=0|prog.zen:4: When I frobnicate the 'x': Korscript pattern not found
DATA that does not decode|Given nothing\nThen print the 'x'|-a WORK/broken.json|DATA cannot be decoded as json
KEYS that do not decode|Given nothing\nThen print the 'x'|-k WORK/broken.json|KEYS cannot be decoded as json
CASES

# A failing Korscript run: its first line on the error stream is
# "file:line: statement: cause", unadorned, as compilers write it (from
# verbosity 2 the banner and progress lines come first); the trace, the heap
# and the engine's wrapper script follow only from verbosity 2, and the
# wrapper never at 0.
printf "rule check version 1.0.0\nGiven nothing\nWhen I create the random 'r'\nAnd I rename the 'x' to 'y'\n" \
    >"$work/fails.kor"
for verbosity in 0 1 2; do
    run -c "debug=$verbosity" "$work/fails.kor"
    expect_status 1 "a failing statement at verbosity $verbosity"
    first=$(grep -m 1 -vE '^(\[.\]|  ?\. )' "$work/err")
    [ "$verbosity" -ge 2 ] || [ "$first" = "$(head -n 1 "$work/err")" ] ||
        fail "the error line comes first at verbosity $verbosity"
    case "$first" in
        "$work/fails.kor:4: And I rename the 'x' to 'y': "*) ;;
        *) fail "the first error line at verbosity $verbosity is the statement's: $first" ;;
    esac
    if [ "$verbosity" -lt 2 ]; then
        [ "$(wc -l <"$work/err")" -eq 1 ] || fail "one line only at verbosity $verbosity"
        expect_no_stderr "KOR:begin()" "no wrapper at verbosity $verbosity"
    else
        expect_stderr "[W]  .  When I create the random 'r'" "the trace from verbosity 2"
        expect_stderr "ACK.r: korrin.octet[32]" "the heap's shape, not its contents, at verbosity 2"
        expect_stderr "KOR:begin()" "the wrapper from verbosity 2"
    fi
done
run_stdin "Given nothing"$'\n'"When I frobnicate" -c debug=0
expect_stderr "stdin:2: When I frobnicate: Korscript pattern not found" "standard input is named stdin"

# The debug statements belong to the language at every verbosity: at 0 they
# run and print nothing.
printf "Given nothing\nAnd debug\nWhen I create the random 'r'\nAnd backtrace\nThen codec\nAnd schema\n" \
    >"$work/debugging.kor"
run -c debug=0 "$work/debugging.kor"
expect_status 0 "debug statements at verbosity 0"
[ ! -s "$work/err" ] || fail "the debug statements print nothing at verbosity 0"
run -c debug=1 "$work/debugging.kor"
expect_status 0 "debug statements at verbosity 1"
expect_stderr "[W]  .  When I create the random 'r'" "backtrace prints the trace at verbosity 1"

# A Lua error names the file and the line, counting a shebang line.
printf '#!/usr/bin/env korrin\n\nerror("went wrong")\n' >"$work/fail.lua"
run -c debug=0 "$work/fail.lua"
expect_status 1 "a failing Lua script"
expect_stderr "$work/fail.lua:3: went wrong" "the file and line of the error"
run_stdin 'local x = nil + 1' -c debug=0 -
expect_stderr "stdin:1:" "a script from standard input is called stdin"

# The seed decides every key of a run: hidden unless debug=3 asks for secrets.
echo 'print(1)' >"$work/one.lua"
run -c "debug=2,rngseed=hex:$seed" "$work/one.lua"
expect_stderr "configuration: debug=2,rngseed=hex:<hidden>" "the seed is hidden at verbosity 2"
expect_no_stderr "$seed" "the seed is not shown at verbosity 2"
run -c "debug=3,rngseed=hex:$seed" "$work/one.lua"
expect_stderr "rngseed=hex:$seed" "verbosity 3 shows the seed"

# An accepted configuration is parsed once: its warnings appear once.
run -c "debug=2,=,debug=2" "$work/one.lua"
expect_status 0 "a configuration with a warning"
[ "$(grep -c "Undefined config variable" "$work/err")" -eq 1 ] || fail "the warning is logged once"

# debug=0: errors only.
printf "Given nothing\nWhen I create the random 'nonce'\nThen print the 'nonce'\n" >"$work/ok.zen"
run -z -c debug=0 "$work/ok.zen"
expect_status 0 "a program at debug=0"
[ ! -s "$work/err" ] || fail "debug=0 writes nothing on the error stream"

finish
