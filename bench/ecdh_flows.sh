#!/usr/bin/env bash
# The ECDH example flows end to end, each a chain of korrin runs where one
# party's output is the next party's input: the median wall time of several
# runs of the whole flow, the instructions callgrind counts over all of its
# korrin runs, and the flow once more with the lightweight memory manager
# (every run inside the 4096000-byte pool), with the largest memory in use
# that a run of the flow reports at teardown. For scale, the instructions of
# one run of a one-line program come first.
set -euo pipefail
korrin=$(cd "$(dirname "${1:?path to korrin}")" && pwd)/$(basename "$1")
runs=${RUNS:-7}
examples=$(cd "$(dirname "$0")/../examples" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
flows=(ecdh_alice_bob.sh ecdh_signed_table.sh ecdh_shared_secret.sh)

# A stand-in for korrin that the examples run instead: it adds EXTRA_CONF to
# the configuration, can run korrin under callgrind (CALLGRIND_DIR), and
# keeps a copy of every run's error stream in LOG_DIR.
cat >"$work/korrin" <<'WRAP'
#!/usr/bin/env bash
args=()
while [ $# -gt 0 ]; do
    if [ "$1" = -c ]; then
        args+=(-c "$2${EXTRA_CONF:+,$EXTRA_CONF}")
        shift 2
    else
        args+=("$1")
        shift
    fi
done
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
chmod +x "$work/korrin"
export REAL_KORRIN=$korrin

run_flow() { "$examples/$1" "$work/korrin" >/dev/null 2>"$work/flow.err"; }

median_ms() {
    local flow=$1 i start end
    for i in $(seq 1 "$runs"); do
        start=$(date +%s%N)
        run_flow "$flow"
        end=$(date +%s%N)
        echo $(((end - start) / 1000))
    done | sort -n | awk '{ t[NR] = $1 } END { printf "%.1f", t[int((NR + 1) / 2)] / 1000 }'
}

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
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$korrin" -c debug=0 -z \
        "$work/nothing.kor" 2>&1 >/dev/null | sed -n 's/.*Collected : //p'
}

if command -v valgrind >/dev/null; then
    echo "  one korrin run of a one-line program: $(baseline) instructions"
fi
for flow in "${flows[@]}"; do
    run_flow "$flow" || { echo "$flow failed:" >&2; cat "$work/flow.err" >&2; exit 1; }
    echo "  $flow"
    echo "    wall time of the whole flow, median of $runs runs: $(median_ms "$flow") ms"
    if command -v valgrind >/dev/null; then
        echo "    $(instructions "$flow")"
    else
        echo "    valgrind not installed: instruction counts skipped"
    fi
    echo "    memmanager=lw: $(pool_check "$flow")"
done
