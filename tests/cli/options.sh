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
done

for version in -v --version; do
    run "$version"
    expect_status 0 "$version"
    grep -qE '^korrin [0-9]+\.[0-9]+\.[0-9]+' "$work/out" || fail "$version prints the version"
done

for bad in -x -p; do
    run "$bad"
    expect_status 1 "$bad"
    expect_stderr "[!]" "$bad logs an error line"
    expect_stderr "Usage: korrin" "$bad logs the usage text"
done

echo 'print("a")' >"$work/a.lua"
echo 'print("b") exitcode(5)' >"$work/b.lua"
run -c debug=0 "$work/a.lua" "$work/b.lua"
expect_status 0 "a script's exitcode does not change the process status"
expect_stdout "b" "the last positional argument names the script"

printf '#!/usr/bin/env korrin\nprint("after shebang")\n' >"$work/shebang.lua"
run -c debug=2 "$work/shebang.lua"
expect_status 0 "shebang script"
expect_stdout "after shebang" "the shebang line is dropped"

: >"$work/empty.lua"
run "$work/empty.lua"
expect_status 1 "empty script file"
expect_stderr "Error reading, file is empty" "empty file message"
run_stdin "" -c debug=0
expect_status 1 "empty standard input"
expect_stderr "Error reading, file is empty" "empty stdin message"

run "$work/does-not-exist.lua"
expect_status 1 "missing script file"
expect_stderr "cannot open $work/does-not-exist.lua: No such file or directory" \
    "a file that cannot be opened is named"
run -c debug=0 -k "$work/keys.json" "$work/a.lua"
expect_status 1 "missing KEYS file"
expect_stderr "cannot open $work/keys.json: No such file or directory" "the KEYS file is named"

run_stdin 'print("from stdin")' -c debug=0
expect_status 0 "script from standard input"
expect_stdout "from stdin" "standard input is read"

run -c ab "$work/a.lua"
expect_status 1 "a configuration of two characters"
expect_stderr "Fatal error" "rejected configuration"
expect_stderr "Initialisation failed." "rejected configuration ends the run"

echo 'error("boom")' >"$work/fail.lua"
run -c debug=1 "$work/fail.lua"
expect_status 1 "a failing script"
expect_stderr "boom" "the script error is logged"
expect_no_stderr "Time used" "a failed run reports no time"

run -c debug=1 "$work/a.lua"
expect_stderr "Time used:" "a completed run reports its time"

# Colour is on unless NO_COLOR is set (and not empty).
run "$work/a.lua"
expect_stderr $'\033[1;32m[*]' "colour by default"
NO_COLOR=1 run "$work/a.lua"
expect_no_stderr $'\033[' "NO_COLOR turns colour off"
expect_stderr "[*] " "NO_COLOR keeps the plain tags"

finish
