#!/usr/bin/env bash
# JSON and CBOR encoding and decoding of a document of about 1 MB (codecs.lua). Scripts
# have no clock, so each mode is one run of korrin, timed by its " .  Time used:" line
# (median of several runs); the cost of one operation is the difference to the run that
# prepares the same input, divided by the repetitions. With valgrind, the instructions
# that callgrind counts are reported the same way (CALLGRIND=0 skips them).
set -euo pipefail
# korrin, $work and the timing and counting helpers live in bench/lib.bash.
source "$(dirname "$0")/lib.bash" "$@"
runs=${RUNS:-5}
repeat=${REPEAT:-3}
here=$(cd "$(dirname "$0")" && pwd)

run_mode() {
    echo "$1" >"$work/mode"
    "$korrin" -c debug=2 -a "$work/mode" "$here/codecs.lua" 2>"$work/err" >"$work/out" || {
        echo "codecs.lua failed in mode '$1':" >&2
        cat "$work/err" >&2
        exit 1
    }
    sed -n 's/.*Time used: \([0-9]*\).*/\1/p' "$work/err"
}

median_us() {
    local i
    for i in $(seq 1 "$runs"); do run_mode "$1"; done | median
}

instructions() {
    echo "$1" >"$work/mode"
    callgrind_count "$korrin" -c debug=0 -a "$work/mode" "$here/codecs.lua"
}

with_callgrind=${CALLGRIND:-1}
have_valgrind || with_callgrind=0

build_us=$(median_us build)
if [ "$with_callgrind" = 1 ]; then build_ir=$(instructions build); fi
for codec in json cbor; do
    run_mode "$codec-ready" >/dev/null
    size=$(sed -n 's/.* document: \([0-9]*\) bytes/\1/p' "$work/out")
    encode_us=$(median_us "$codec-encode $repeat")
    ready_us=$(median_us "$codec-ready")
    decode_us=$(median_us "$codec-decode $repeat")
    encode_ms=$(per_op "$encode_us" "$build_us" "$repeat" 1000 %.1f)
    decode_ms=$(per_op "$decode_us" "$ready_us" "$repeat" 1000 %.1f)
    line="  $codec, $size bytes: encode $encode_ms ms, decode $decode_ms ms"
    if [ "$with_callgrind" = 1 ]; then
        ready_ir=$(instructions "$codec-ready")
        encode_ir=$(per_op "$(instructions "$codec-encode 1")" "$build_ir" 1 1000000 %.1f)
        decode_ir=$(per_op "$(instructions "$codec-decode 1")" "$ready_ir" 1 1000000 %.1f)
        line="$line; instructions: encode ${encode_ir}M, decode ${decode_ir}M"
    fi
    echo "$line"
done
echo "  (median of $runs runs, $repeat operations per run)"
