#!/usr/bin/env bash
# Start-up cost of the command as a user meets it: an empty Lua run and a
# one-line Korscript run, each a whole process. For each: the median wall
# time of several runs, the user-space instructions perf counts (when the
# machine exposes its counters) and the instructions callgrind counts.
set -euo pipefail
# korrin, $work and the timing and counting helpers live in bench/lib.bash.
source "$(dirname "$0")/lib.bash" "$@"
runs=${RUNS:-21}

echo 'exitcode(0)' >"$work/empty.lua"
echo 'Given nothing' >"$work/one.kor"

# perf_count COMMAND...: the user-space instructions perf counts, or "-".
perf_count() {
    command -v perf >/dev/null || { echo -; return; }
    perf stat -x, -e instructions:u "$@" 2>&1 >/dev/null |
        awk -F, '/instructions/ { print ($1 ~ /^[0-9]+$/) ? $1 : "-" }'
}

printf '  %-20s %10s %14s %14s\n' run 'wall ms' 'perf instr' 'callgrind'
for name in empty one; do
    case $name in
        empty) label='empty Lua' run=("$korrin" -c debug=0 "$work/empty.lua") ;;
        one) label='one-line Korscript' run=("$korrin" -c debug=0 -z "$work/one.kor") ;;
    esac
    wall=$(in_ms "$(median_ns quiet "${run[@]}")" 2)
    traced=-
    have_valgrind && traced=$(callgrind_count "${run[@]}")
    printf '  %-20s %10s %14s %14s\n' "$label" "$wall" "$(perf_count "${run[@]}")" "$traced"
done
