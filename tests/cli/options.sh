# Options, exit statuses and file loading of the korrin command.
set -e
source "$(dirname "$0")/lib.bash"

usage='Usage: korrin [-h] [-v] [ -D scenario ] [ -i ] [ -c config ] [ -k keys ] [ -a data ] [ -S seed ] [ -z ] [ -l lib ] [ script.lua ]'

for help in -h --help; do
    run "$help"
    expect_status 0 "$help"
    [ "$(head -1 "$work/out")" = "$usage" ] || fail "$help starts with the usage line"
    # One line for every option the command takes.
    for option in -h -v -z '-c config' '-k file' '-a file' '-l file' '-D scenario' -i '-S seed'; do
        grep -qE -- "^  $option( |,)" "$work/out" || fail "$help has no line for $option"
    done
    expect_no_stderr "[" "$help logs nothing"
    grep -qF "2 for a usage or configuration error" "$work/out" || fail "$help tells the exit statuses"
done

for version in -v --version; do
    run "$version"
    expect_status 0 "$version"
    grep -qE '^korrin [0-9]+\.[0-9]+\.[0-9]+' "$work/out" || fail "$version prints the version"
done

for bad in -x -p; do
    run "$bad"
    expect_status 2 "$bad"
    expect_stderr "[!]" "$bad logs an error line"
    expect_stderr "Usage: korrin" "$bad logs the usage text"
done

echo 'print("a")' >"$work/a.lua"
echo 'print("b") exitcode(5)' >"$work/b.lua"
run -c debug=0 "$work/b.lua"
expect_status 0 "a script's exitcode does not change the process status"
expect_stdout "b" "the script runs"
run -c debug=0 "$work/a.lua" "$work/b.lua"
expect_status 2 "two scripts on one command line"
expect_stdout "" "neither of two scripts runs"
expect_stderr "several scripts named: $work/a.lua and $work/b.lua" "two scripts are refused by name"

printf '#!/usr/bin/env korrin\nprint("after shebang")\n' >"$work/shebang.lua"
run -c debug=2 "$work/shebang.lua"
expect_status 0 "shebang script"
expect_stdout "after shebang" "the shebang line is dropped"

: >"$work/empty.lua"
run "$work/empty.lua"
expect_status 2 "empty script file"
expect_stderr "Error reading, file is empty" "empty file message"
run_stdin "" -c debug=0
expect_status 2 "empty standard input"
expect_stderr "Error reading, file is empty" "empty stdin message"

run "$work/does-not-exist.lua"
expect_status 2 "missing script file"
expect_stderr "cannot open $work/does-not-exist.lua: No such file or directory" \
    "a file that cannot be opened is named"
run -c debug=0 -k "$work/keys.json" "$work/a.lua"
expect_status 2 "missing KEYS file"
expect_stderr "cannot open $work/keys.json: No such file or directory" "the KEYS file is named"

run_stdin 'print("from stdin")' -c debug=0
expect_status 0 "script from standard input"
expect_stdout "from stdin" "standard input is read"

run -c ab "$work/a.lua"
expect_status 2 "a configuration of two characters"
expect_stderr "Fatal error" "rejected configuration"
expect_stderr "Initialisation failed." "rejected configuration ends the run"

echo 'error("boom")' >"$work/fail.lua"
run -c debug=1 "$work/fail.lua"
expect_status 1 "a failing script"
expect_stderr "boom" "the script error is logged"
expect_no_stderr "Time used" "a failed run reports no time"

run -c debug=2 "$work/a.lua"
expect_stderr "Time used:" "a completed run reports its time from verbosity 2"

# Misuse is status 2, a refused program status 1.
run -c debug=0,rngseed=1234 "$work/a.lua"
expect_status 2 "a rejected configuration"
expect_stderr "rngseed expects hex: followed by 128 hexadecimal digits, not 1234" \
    "the rejected key is named with what it expects"
run -c debug=0 "$work/fail.lua"
expect_status 1 "a failing script"

# Into a file, at the default verbosity, a successful run writes nothing on
# the error stream: no banner, no progress, no colour, whatever color says.
cat >"$work/quiet.kor" <<'KOR'
rule check version 1.0.0
Given nothing
When I create the random 'nonce'
Then print the 'nonce'
KOR
for args in "$work/a.lua" "$work/quiet.kor" "-c color=1 $work/a.lua"; do
    # shellcheck disable=SC2086
    run $args
    expect_status 0 "quiet: $args"
    [ ! -s "$work/err" ] || fail "a successful run into a file writes nothing on stderr: $args"
done
run -c debug=2,color=1 "$work/a.lua"
expect_stderr "[*] korrin " "the banner from verbosity 2"
expect_stderr " .  Time used:" "progress lines from verbosity 2"
expect_no_stderr $'\033[' "no colour into a file, even with color=1"
run -c color=1 "$work/fail.lua"
expect_stderr "[!] " "an error line into a file"
expect_no_stderr $'\033[' "no colour on error lines into a file"

# At a terminal: the banner and colour, unless NO_COLOR or color=0.
if command -v script >/dev/null; then
    at_terminal() {
        set +e
        env "$@" timeout 20 script -qec "$korrin $work/a.lua" /dev/null </dev/null >"$work/err" 2>&1
        status=$?
        set -e
    }
    at_terminal NO_COLOR=
    expect_stderr $'\033[1;32m[*]\033[0m korrin ' "the banner in colour at a terminal"
    expect_stderr "Time used:" "progress lines at a terminal"
    at_terminal NO_COLOR=1
    expect_stderr "[*] korrin " "NO_COLOR keeps the banner and the plain tags"
    expect_no_stderr $'\033[' "NO_COLOR turns colour off"
    korrin_plain="$korrin -c color=0"
    set +e
    NO_COLOR= timeout 20 script -qec "$korrin_plain $work/fail.lua" /dev/null </dev/null >"$work/err" 2>&1
    set -e
    expect_stderr "[!] " "color=0 keeps the tags"
    expect_no_stderr $'\033[' "color=0 turns colour off on every line"
else
    echo "SKIP: colour at a terminal: the script command (util-linux) is not installed"
fi

# The language: -z, a .kor name or a first line that is a Korscript block
# make Korscript; a .lua name, or any other first line, Lua.
printf "Given nothing\nThen print 'hello'\n" >"$work/sniffed"
cp "$work/sniffed" "$work/named.kor"
printf "# a comment\n\nrule check version 1.0.0\nGiven nothing\nThen print 'hello'\n" >"$work/ruled"
for file in sniffed named.kor ruled; do
    run -c debug=0 "$work/$file"
    expect_status 0 "Korscript without -z: $file"
    expect_stdout '{"output":["hello"]}' "$file runs as Korscript"
done
run_stdin "Given nothing"$'\n'"Then print 'hello'" -c debug=0
expect_stdout '{"output":["hello"]}' "Korscript on standard input"
printf 'when = 1\nprint(when)\n' >"$work/lua-word"
run -c debug=0 "$work/lua-word"
expect_stdout "1" "a Lua assignment to a block word stays Lua"
cp "$work/sniffed" "$work/meant.lua"
run -c debug=0 "$work/meant.lua"
expect_status 1 "Korscript named .lua runs as Lua and fails"
expect_stderr "meant.lua:1:" "the Lua syntax error"
expect_stderr "$work/meant.lua reads like Korscript, not Lua: run it with -z or name it .kor" \
    "a Lua file that fails to parse and reads like Korscript says so"
printf 'print(1 +)\n' >"$work/broken.lua"
run -c debug=0 "$work/broken.lua"
expect_no_stderr "reads like Korscript" "plain broken Lua gets no Korscript hint"

finish
