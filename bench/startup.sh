#!/usr/bin/env bash
# Start-up cost of the command as a user meets it: an empty Lua run and a
# one-line Korscript run, each a whole process. For each: the median wall
# time of several runs, the user-space instructions perf counts (when the
# machine's counters are available) and the instructions callgrind counts.
set -euo pipefail
korrin=${1:?path to korrin}
runs=${RUNS:-21}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo 'exitcode(0)' >"$work/empty.lua"
echo 'Given nothing' >"$work/one.kor"

median_ms() {
    local i start end
    for i in $(seq 1 "$runs"); do
        start=$(date +%s%N)
        "$korrin" -c debug=0 "$@" >/dev/null 2>&1
        end=$(date +%s%N)
        echo $(((end - start) / 1000))
    done | sort -n | awk '{ t[NR] = $1 } END { printf "%.2f", t[int((NR + 1) / 2)] / 1000 }'
}

perf_count() {
    perf stat -x, -e instructions:u "$korrin" -c debug=0 "$@" 2>&1 >/dev/null \
        | awk -F, '/instructions/ { print ($1 ~ /^[0-9]+$/) ? $1 : "-" }'
}

callgrind_count() {
    valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.out" "$korrin" -c debug=0 \
        "$@" 2>&1 >/dev/null | sed -n 's/.*Collected : //p'
}

printf '  %-22s %10s %14s %14s\n' run 'wall ms' 'perf instr' 'callgrind'
for run in "empty Lua:$work/empty.lua" "one-line Korscript:-z $work/one.kor"; do
    label=${run%%:*}
    read -r -a args <<<"${run#*:}"
    wall=$(median_ms "${args[@]}")
    counted=-
    command -v perf >/dev/null && counted=$(perf_count "${args[@]}")
    traced=-
    command -v valgrind >/dev/null && traced=$(callgrind_count "${args[@]}")
    printf '  %-22s %10s %14s %14s\n' "$label" "$wall" "${counted:--}" "$traced"
done
