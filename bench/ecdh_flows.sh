#!/usr/bin/env bash
# The ECDH example flows end to end, each a chain of korrin runs where one
# party's output is the next party's input: the median wall time of several
# runs of the whole flow, the instructions callgrind counts over all of its
# korrin runs, and the flow once more with the lightweight memory manager
# (every run inside the 4096000-byte pool), with the largest memory in use
# that a run of the flow reports at teardown. For scale, the instructions of
# one run of a one-line program come first.
set -euo pipefail
# korrin, $work and the timing and counting helpers live in bench/lib.bash.
source "$(dirname "$0")/lib.bash" "$@"
runs=${RUNS:-7}
flows=(ecdh_alice_bob.sh ecdh_signed_table.sh ecdh_shared_secret.sh)

# A stand-in for korrin that the examples run instead: it adds EXTRA_CONF to
# the configuration, can run korrin under callgrind (CALLGRIND_DIR), and
# keeps a copy of every run's error stream in LOG_DIR.
stand_in "$work/korrin" <<'WRAP'
id=$$.$RANDOM
if [ -n "${CALLGRIND_DIR:-}" ]; then
    exec valgrind --tool=callgrind --callgrind-out-file=/dev/null \
        --log-file="$CALLGRIND_DIR/$id.log" "$REAL_KORRIN" "${args[@]}"
fi
if [ -n "${LOG_DIR:-}" ]; then
    "$REAL_KORRIN" "${args[@]}" 2> >(tee "$LOG_DIR/$id.err" >&2)
    exit
fi
exec "$REAL_KORRIN" "${args[@]}"
WRAP

run_flow() { "$examples/$1" "$work/korrin" >/dev/null 2>"$work/flow.err"; }

median_ms() { in_ms "$(median_ns run_flow "$1")" 1; }

instructions() {
    local dir=$work/cg-$1
    mkdir -p "$dir"
    CALLGRIND_DIR=$dir run_flow "$1"
    cat "$dir"/*.log | sed -n 's/.*Collected : //p' |
        awk '{ sum += $1; n++ }
             END { printf "%d instructions over %d runs, %d per run", sum, n, sum / n }'
}

pool_check() {
    local dir=$work/lw-$1
    mkdir -p "$dir"
    if ! EXTRA_CONF=memmanager=lw LOG_DIR=$dir run_flow "$1"; then
        echo "FAILED under memmanager=lw"
        return
    fi
    grep -h 'Memory manager selected: lightweight' "$dir"/*.err >/dev/null ||
        { echo "the lightweight manager was not selected"; return; }
    grep -h 'Memory used:' "$dir"/*.err | sed -E 's/.*Memory used: ([0-9]+) KB.*/\1/' |
        sort -n | tail -n 1 |
        awk '{ printf "completes, largest memory in use at teardown %d KB of 4000 KB", $1 }'
}

# What every run pays before its program: start-up and teardown around a
# one-line program.
baseline() {
    printf 'Given nothing\n' >"$work/nothing.kor"
    callgrind_count "$korrin" -c debug=0 -z "$work/nothing.kor"
}

if have_valgrind; then
    echo "  one korrin run of a one-line program: $(baseline) instructions"
fi
for flow in "${flows[@]}"; do
    run_flow "$flow" || { echo "$flow failed:" >&2; cat "$work/flow.err" >&2; exit 1; }
    echo "  $flow"
    echo "    wall time of the whole flow, median of $runs runs: $(median_ms "$flow") ms"
    if have_valgrind; then
        echo "    $(instructions "$flow")"
    else
        echo "    valgrind not installed: instruction counts skipped"
    fi
    echo "    memmanager=lw: $(pool_check "$flow")"
done
