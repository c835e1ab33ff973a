#!/usr/bin/env bash
# The pairing classes as scripts pay for them: for each operation, a Lua loop of N calls against
# the same loop without the call. Reports the median wall time of several runs and the
# instructions callgrind counts, both per operation: (loop with the call - empty loop) / N.
set -euo pipefail
korrin=${1:?path to korrin}
runs=${RUNS:-5}
scale=${SCALE:-1}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# write_loop <file> <count> <statement run count times>
write_loop() {
    cat >"$1" <<EOF
local B, O = require'big', require'octet'
local P, Q = ECP.generator() * B.random(), ECP2.generator() * B.random()
local e = ECP2.miller(Q, P)
local k = B.random()
local p_bytes, q_bytes = P:octet(), Q:octet()
local x = P
for _ = 1, $2 do
    $3
end
assert(x)
exitcode(0)
EOF
}

# name | calls timed | calls under callgrind | statement
operations=(
    "ECP P * k|$((2000 * scale))|100|x = P * k"
    "ECP2 Q * k|$((1000 * scale))|50|x = Q * k"
    "ECP P + P|$((50000 * scale))|2000|x = P + P"
    "ECP.new(49 bytes)|$((2000 * scale))|100|x = ECP.new(p_bytes)"
    "ECP2.new(192 bytes)|$((1000 * scale))|50|x = ECP2.new(q_bytes)"
    "ECP.hashtopoint|$((2000 * scale))|100|x = ECP.hashtopoint('abc')"
    "ECP2.hashtopoint|$((500 * scale))|20|x = ECP2.hashtopoint('abc')"
    "ECP2.miller (pairing)|$((500 * scale))|20|x = ECP2.miller(Q, P)"
    "two pairings multiplied|$((250 * scale))|10|x = ECP2.miller(Q, P) * ECP2.miller(Q, P)"
    "ECP2.multipair (2 pairs)|$((250 * scale))|10|x = ECP2.multipair(Q, P, Q, P)"
    "FP12 pow (in GT)|$((1000 * scale))|50|x = e:pow(k)"
)

median_ns() {
    local script=$1 i start end
    for i in $(seq 1 "$runs"); do
        start=$(date +%s%N)
        "$korrin" -c debug=0 "$script" >/dev/null 2>&1
        end=$(date +%s%N)
        echo $((end - start))
    done | sort -n | awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)] }'
}

instructions() {
    valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.out" "$korrin" -c debug=0 \
        "$1" 2>&1 >/dev/null | sed -n 's/.*Collected : //p'
}

have_valgrind=0
command -v valgrind >/dev/null && have_valgrind=1

echo "  per operation (wall: median of $runs runs; instructions: callgrind):"
for entry in "${operations[@]}"; do
    IFS='|' read -r name n n_callgrind statement <<<"$entry"
    write_loop "$work/empty.lua" "$n" 'x = P'
    write_loop "$work/op.lua" "$n" "$statement"
    "$korrin" -c debug=0 "$work/op.lua" >/dev/null 2>&1 || { echo "$name failed" >&2; exit 1; }
    empty_ns=$(median_ns "$work/empty.lua")
    op_ns=$(median_ns "$work/op.lua")
    line=$(awk -v t="$op_ns" -v e="$empty_ns" -v n="$n" -v name="$name" \
        'BEGIN { printf "    %-22s %10.0f ns", name, (t - e) / n }')
    if [ "$have_valgrind" = 1 ]; then
        write_loop "$work/empty_cg.lua" "$n_callgrind" 'x = P'
        write_loop "$work/op_cg.lua" "$n_callgrind" "$statement"
        empty_ins=$(instructions "$work/empty_cg.lua")
        op_ins=$(instructions "$work/op_cg.lua")
        line="$line $(((${op_ins//,/} - ${empty_ins//,/}) / n_callgrind)) instructions"
    fi
    echo "$line"
done
[ "$have_valgrind" = 1 ] || echo "  valgrind not installed: instruction counts skipped"
