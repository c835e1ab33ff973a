# Shared by the flow tests: seeded runs of korrin, checks of what they and the
# example flows print, and small document edits. Source it with the korrin
# binary as $1.
set -eu
korrin=${1:?path to korrin}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# A 64-byte seed of its own for every step, fixed by the step's name.
seed_of() {
    local half
    half=$(printf '%s' "$1" | sha256sum | cut -c1-64)
    printf '%s%s' "$half" "$half"
}

# run_step NAME PROGRAM KEYS DATA: one party's run (KEYS and DATA are file
# names or empty); output in $work/NAME.json, errors in $work/NAME.err.
# FLOW_CONF, when set, is added to the configuration of every run.
run_step() {
    local name=$1 program=$2 keys=$3 data=$4
    printf '%s\n' "$program" >"$work/$name.kor"
    local args=(-c "debug=1,rngseed=hex:$(seed_of "$name")${FLOW_CONF:+,$FLOW_CONF}" -z "$work/$name.kor")
    [ -n "$keys" ] && args+=(-k "$keys")
    [ -n "$data" ] && args+=(-a "$data")
    "$korrin" "${args[@]}" >"$work/$name.json" 2>"$work/$name.err"
}

fail() {
    echo "FAILED: $*" >&2
    failures=$((failures + 1))
}

# step NAME PROGRAM KEYS DATA EXPECTED: the run completes and prints EXPECTED.
step() {
    local name=$1 expected=$5
    if ! run_step "$@"; then
        fail "$name did not complete"
        cat "$work/$name.err" >&2
        return
    fi
    [ "$(cat "$work/$name.json")" = "$expected" ] ||
        fail "$name printed $(cat "$work/$name.json"), expected $expected"
}

# fails_with TEXT NAME PROGRAM KEYS DATA MESSAGE: the run fails, TEXT is on
# its error stream, and it prints nothing.
fails_with() {
    local text=$1 name=$2 message=$6
    shift
    if run_step "$@"; then
        fail "$name completed, expected the failure: $message"
        return
    fi
    grep -qF -- "$text" "$work/$name.err" || fail "$name did not fail with: $message"
    [ ! -s "$work/$name.json" ] || fail "$name printed something although it failed"
}

# refused NAME PROGRAM KEYS DATA MESSAGE: the run fails, for MESSAGE, printing nothing.
refused() { fails_with ": $5" "$@"; }

# unreadable NAME PROGRAM KEYS DATA MESSAGE: the run fails before any statement,
# reporting MESSAGE (an input that is not read, a line that is not parsed).
unreadable() { fails_with "$5" "$@"; }

# completes NAME PROGRAM KEYS DATA: the run completes, whatever it prints.
completes() {
    run_step "$@" || { fail "$1 did not complete"; cat "$work/$1.err" >&2; }
}

# warned NAME TEXT: the error stream of run NAME holds TEXT; not_warned: it does not.
warned() { grep -qF -- "$2" "$work/$1.err" || fail "$1 did not warn: $2"; }
not_warned() { ! grep -qF -- "$2" "$work/$1.err" || fail "$1 warned: $2"; }

# merge A B: one JSON object with the members of the two compact objects.
merge() {
    local a b
    a=$(cat "$1")
    b=$(cat "$2")
    printf '{%s,%s}' "${a:1:${#a}-2}" "${b:1:${#b}-2}"
}

# tamper FILE FIELD: the document with the first character of FIELD's text
# changed (A becomes B, anything else becomes A).
tamper() {
    local doc key rest first
    doc=$(cat "$1")
    key="\"$2\":\""
    rest=${doc#*"$key"}
    first=A
    [ "${rest:0:1}" = A ] && first=B
    printf '%s%s%s' "${doc%%"$key"*}" "$key$first" "${rest:1}"
}

create_keypair() {
    printf '%s\n' "rule check version 1.0.0" "Scenario 'ecdh': $1 creates a key pair" \
        "Given I am '$1'" "When I create the keypair" "Then print my data"
}

publish_public_key() {
    printf '%s\n' "rule check version 1.0.0" "Scenario 'ecdh': $1 publishes the public key" \
        "Given I am '$1'" "Given I have my 'keypair'" "Then print my 'public key' from 'keypair'"
}

# The example flows, and the korrin they run (korrin itself unless a test sets
# example_korrin to a stand-in).
examples=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../examples" && pwd)

# same_output NAME ACTUAL EXPECTED: what NAME printed is EXPECTED.
same_output() {
    [ "$2" = "$3" ] && return
    fail "$1 printed:"
    printf '%s\n--- expected:\n%s\n' "$2" "$3" >&2
}

# expect_example SCRIPT EXPECTED: the example completes and prints EXPECTED.
expect_example() {
    local script=$1 expected=$2 actual
    if ! actual=$("$examples/$script" "${example_korrin:-$korrin}" 2>&1); then
        fail "$script did not complete:"
        echo "$actual" >&2
        return
    fi
    same_output "$script" "$actual" "$expected"
}
