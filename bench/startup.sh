#!/usr/bin/env bash
# Start-up cost of the command as a user meets it: an empty Lua run and a
# one-line Korscript run, each a whole process, beside a process that does
# nothing (true) as the floor of any start on the machine and the command
# printing its version, which starts and ends the process without a run
# (loading, relocating and initialising the image). For each: the
# median wall time of several runs, the page faults and user-space
# instructions perf counts (when perf is installed and the machine exposes
# the counter) and the instructions callgrind counts. A page first touched
# costs more than a thousand instructions, so the faults say much of what the
# instructions leave out.
set -euo pipefail
# korrin, $work and the timing and counting helpers live in bench/lib.bash.
source "$(dirname "$0")/lib.bash" "$@"
runs=${RUNS:-21}

echo 'exitcode(0)' >"$work/empty.lua"
echo 'Given nothing' >"$work/one.kor"

# perf_count EVENT COMMAND...: the count of EVENT perf gives for one run of
# COMMAND, or "-".
perf_count() {
    local event=$1
    shift
    command -v perf >/dev/null || { echo -; return; }
    perf stat -x, -e "$event" "$@" 2>&1 >/dev/null |
        awk -F, -v e="$event" '$3 == e { v = ($1 ~ /^[0-9]+$/) ? $1 : "-" } END { print v ? v : "-" }'
}

printf '  %-20s %10s %8s %14s %14s\n' run 'wall ms' faults 'perf instr' callgrind
for name in floor version empty one; do
    case $name in
        floor) label='true (a process)' run=("$(type -P true)") ;;
        version) label='korrin -v (no run)' run=("$korrin" -v) ;;
        empty) label='empty Lua' run=("$korrin" -c debug=0 "$work/empty.lua") ;;
        one) label='one-line Korscript' run=("$korrin" -c debug=0 -z "$work/one.kor") ;;
    esac
    wall=$(in_ms "$(median_ns quiet "${run[@]}")" 2)
    traced=-
    have_valgrind && traced=$(callgrind_count "${run[@]}")
    printf '  %-20s %10s %8s %14s %14s\n' "$label" "$wall" "$(perf_count page-faults "${run[@]}")" \
        "$(perf_count instructions:u "${run[@]}")" "$traced"
done
