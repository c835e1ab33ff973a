# Helpers shared by the command-line tests. Source it, then call `run` and the
# expect_* checks; `finish` ends the test with the collected result.
korrin=${1:?path to korrin}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# run ARGS... : runs korrin, keeping status, stdout and stderr.
run() {
    set +e
    "$korrin" "$@" >"$work/out" 2>"$work/err" </dev/null
    status=$?
    set -e
}

# run_stdin TEXT ARGS... : as run, with TEXT on standard input.
run_stdin() {
    local text=$1
    shift
    set +e
    printf '%s' "$text" | "$korrin" "$@" >"$work/out" 2>"$work/err"
    status=$?
    set -e
}

fail() {
    echo "FAILED: $*" >&2
    echo "--- stdout:" >&2; head -c 2000 "$work/out" >&2
    echo "--- stderr:" >&2; head -c 4000 "$work/err" >&2
    failures=$((failures + 1))
}

expect_status() { [ "$status" -eq "$1" ] || fail "$2: status $status, expected $1"; }
expect_stdout() { [ "$(cat "$work/out")" = "$1" ] || fail "$2: stdout differs"; }
expect_stderr() { grep -qF -- "$1" "$work/err" || fail "$2: stderr lacks '$1'"; }
expect_no_stderr() { ! grep -qF -- "$1" "$work/err" || fail "$2: stderr has '$1'"; }

finish() {
    [ "$failures" -eq 0 ] || { echo "$failures check(s) failed" >&2; exit 1; }
}
