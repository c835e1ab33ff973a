#!/usr/bin/env bash
# JSON and CBOR encoding and decoding of a document of about 1 MB (codecs.lua). Scripts
# have no clock, so each mode is one run of korrin, timed by its " .  Time used:" line
# (median of several runs); the cost of one operation is the difference to the run that
# prepares the same input, divided by the repetitions. With valgrind, the instructions
# that callgrind counts are reported the same way (CALLGRIND=0 skips them).
set -euo pipefail
korrin=${1:?path to korrin}
runs=${RUNS:-5}
repeat=${REPEAT:-3}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

run_mode() {
    echo "$1" >"$work/mode"
    "$korrin" -c debug=1 -a "$work/mode" "$here/codecs.lua" 2>"$work/err" >"$work/out" || {
        echo "codecs.lua failed in mode '$1':" >&2
        cat "$work/err" >&2
        exit 1
    }
    sed -n 's/.*Time used: \([0-9]*\).*/\1/p' "$work/err"
}

median_us() {
    local i
    for i in $(seq 1 "$runs"); do run_mode "$1"; done |
        sort -n | awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)] }'
}

instructions() {
    echo "$1" >"$work/mode"
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$korrin" -c debug=0 \
        -a "$work/mode" "$here/codecs.lua" 2>&1 >/dev/null | sed -n 's/.*Collected : //p'
}

# (total - base) / count / unit, one decimal.
per_op() {
    awk -v a="$1" -v b="$2" -v n="$3" -v unit="$4" 'BEGIN { printf "%.1f", (a - b) / n / unit }'
}

with_callgrind=${CALLGRIND:-1}
command -v valgrind >/dev/null || with_callgrind=0

build_us=$(median_us build)
if [ "$with_callgrind" = 1 ]; then build_ir=$(instructions build); fi
for codec in json cbor; do
    run_mode "$codec-ready" >/dev/null
    size=$(sed -n 's/.* document: \([0-9]*\) bytes/\1/p' "$work/out")
    encode_us=$(median_us "$codec-encode $repeat")
    ready_us=$(median_us "$codec-ready")
    decode_us=$(median_us "$codec-decode $repeat")
    encode_ms=$(per_op "$encode_us" "$build_us" "$repeat" 1000)
    decode_ms=$(per_op "$decode_us" "$ready_us" "$repeat" 1000)
    line="  $codec, $size bytes: encode $encode_ms ms, decode $decode_ms ms"
    if [ "$with_callgrind" = 1 ]; then
        ready_ir=$(instructions "$codec-ready")
        encode_ir=$(per_op "$(instructions "$codec-encode 1")" "$build_ir" 1 1000000)
        decode_ir=$(per_op "$(instructions "$codec-decode 1")" "$ready_ir" 1 1000000)
        line="$line; instructions: encode ${encode_ir}M, decode ${decode_ir}M"
    fi
    echo "$line"
done
echo "  (median of $runs runs, $repeat operations per run)"
