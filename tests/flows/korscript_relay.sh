#!/usr/bin/env bash
# Three parties pass a value along: each run's output is the next run's DATA.
# Alice publishes a token under her name, Bob re-encodes what he reads from
# Alice's section, Carol checks she received the original bytes.
set -eu
korrin=${1:?path to korrin}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# step NAME PROGRAM [DATA FILE]: runs one party, its output in $work/NAME.json
step() {
    local name=$1 program=$2 data=${3:-}
    printf '%s\n' "$program" >"$work/$name.kor"
    local args=(-c debug=1 -z "$work/$name.kor")
    [ -n "$data" ] && args+=(-a "$data")
    if ! "$korrin" "${args[@]}" >"$work/$name.json" 2>"$work/$name.err"; then
        echo "FAILED: $name did not complete" >&2
        cat "$work/$name.err" >&2
        exit 1
    fi
}

expect_output() {
    local name=$1 expected=$2
    local actual
    actual=$(cat "$work/$name.json")
    if [ "$actual" != "$expected" ]; then
        echo "FAILED: $name printed '$actual', expected '$expected'" >&2
        exit 1
    fi
}

printf '{"token":"00ff10"}' >"$work/alice-data.json"
step alice "rule check version 1.0.0
Given I am 'Alice'
Given I have a 'hex' named 'token'
Then print my data" "$work/alice-data.json"
expect_output alice '{"Alice":{"token":"00ff10"}}'

step bob "rule check version 1.0.0
Given I have a 'hex' named 'token' in 'Alice'
When I write string 'from Alice' in 'note'
Then print the 'token' as 'base64'
And print the 'note'" "$work/alice.json"
expect_output bob '{"note":"from_Alice","token":"AP8Q"}'

step carol "rule check version 1.0.0
Given I have a 'base64' named 'token'
And I have a 'string' named 'note'
Then print the 'token' as 'hex'
And print the 'note' as 'hex'" "$work/bob.json"
expect_output carol '{"note":"66726f6d5f416c696365","token":"00ff10"}'

echo "relay: 3 passed, 0 failed"
