# Options, exit statuses and file loading of the korrin command.
set -e
source "$(dirname "$0")/lib.bash"

usage='Usage: korrin [-h] [ -D scenario ] [ -i ] [ -c config ] [ -k keys ] [ -a data ] [ -S seed ] [ -p ] [ -z ] [ -l lib ] [ script.lua ]'

run -h
expect_status 0 "-h"
expect_stdout "$usage" "-h prints the usage text"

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
expect_stderr "Incomplete file read" "a skipped shebang is reported at verbosity 2"

: >"$work/empty.lua"
run "$work/empty.lua"
expect_status 1 "empty script file"
expect_stderr "Error reading, file is empty" "empty file message"
run_stdin "" -c debug=0
expect_status 1 "empty standard input"
expect_stderr "Error reading, file is empty" "empty stdin message"

run "$work/does-not-exist.lua"
expect_status 1 "missing script file"
expect_stderr "Error opening No such file or directory" "missing file message"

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

finish
