#!/usr/bin/env bash
# A CBOR document printed by one run is the CBOR input of the next: byte
# strings travel as encoded texts and come back as the same bytes.
set -eu
korrin=${1:?path to korrin}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

run_or_fail() {
    local label=$1
    shift
    if ! "$korrin" "$@" >"$work/$label.out" 2>"$work/$label.err"; then
        echo "FAILED: $label did not complete" >&2
        cat "$work/$label.err" >&2
        exit 1
    fi
}

printf '{"secret":"0a0b0c0d","count":3}' >"$work/data.json"
printf '%s\n' "rule check version 1.0.0
rule output format cbor
Given I have a 'hex' named 'secret'
And I have a 'count'
Then print the 'secret' as 'base64'
And print the 'count'" >"$work/writer.kor"
run_or_fail writer -c debug=1 -z "$work/writer.kor" -a "$work/data.json"
# The document is a CBOR map (major type 5) of two entries.
first_byte=$(head -c 1 "$work/writer.out" | od -An -tx1 | tr -d ' ')
if [ "$first_byte" != "a2" ]; then
    echo "FAILED: the writer's output does not start a two-entry CBOR map: $first_byte" >&2
    exit 1
fi

printf '%s\n' "rule check version 1.0.0
rule input format cbor
Given I have a 'base64' named 'secret'
And I have a 'count'
Then print the 'secret' as 'hex'
And print the 'count'" >"$work/reader.kor"
run_or_fail reader -c debug=1 -z "$work/reader.kor" -a "$work/writer.out"
expected='{"count":3,"secret":"0a0b0c0d"}'
if [ "$(cat "$work/reader.out")" != "$expected" ]; then
    echo "FAILED: reader printed '$(cat "$work/reader.out")', expected '$expected'" >&2
    exit 1
fi

echo "cbor: 2 passed, 0 failed"
