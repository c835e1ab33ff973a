#!/usr/bin/env bash
# The credential and petition examples end to end, each party's step one
# korrin run: the median wall time of every step over several runs of the
# whole flow (steps of the same kind, such as the clerk's additions, pooled),
# with the system memory manager and with the lightweight one (every run
# inside the 4096000-byte pool), and the largest memory a run of the flow
# reports at teardown.
set -euo pipefail
# korrin, $work and the timing and counting helpers live in bench/lib.bash.
source "$(dirname "$0")/lib.bash" "$@"
runs=${RUNS:-5}

# A stand-in for korrin that the examples run instead: it adds EXTRA_CONF to
# the configuration and appends "<step>|<nanoseconds>|<KB used>" to TIMES,
# the step being the text of the program's last Scenario line after its
# colon, with the party's name taken out.
stand_in "$work/korrin" <<'WRAP'
program=$(mktemp)
cat >"$program"
step=$(grep '^Scenario' "$program" | tail -n 1 |
    sed -E "s/^[^:]*: *//; s/(Alice|Bob|Carol|Olivia)'s/the/g; s/(Alice|Bob|Carol|Olivia) ?//g")
errors=$(mktemp)
start=${EPOCHREALTIME//[^0-9]/}
"$REAL_KORRIN" "${args[@]}" <"$program" 2>"$errors"
status=$?
end=${EPOCHREALTIME//[^0-9]/}
used=$(sed -n 's/.*Memory used: \([0-9]*\) KB.*/\1/p' "$errors" | tail -n 1)
printf '%s|%s|%s\n' "$step" "$(((end - start) * 1000))" "${used:-0}" >>"$TIMES"
cat "$errors" >&2
rm -f "$program" "$errors"
exit $status
WRAP

report() {
    local flow=$1 conf=$2 i
    export TIMES=$work/times EXTRA_CONF=$conf
    : >"$TIMES"
    for i in $(seq 1 "$runs"); do
        "$examples/$flow" "$work/korrin" >/dev/null 2>"$work/flow.err" ||
            { echo "$flow failed" >&2; cat "$work/flow.err" >&2; exit 1; }
    done
    echo "  $flow, ${conf:-memmanager=sys} (median of $runs runs per step):"
    awk -F'|' '{ n[$1]++; t[$1, n[$1]] = $2; if ($3 > kb) kb = $3; if (!($1 in seen)) { seen[$1] = 1; order[++k] = $1 } }
        END {
            for (i = 1; i <= k; i++) {
                s = order[i]; c = n[s]
                for (a = 1; a <= c; a++) v[a] = t[s, a]
                for (a = 1; a <= c; a++) for (b = a + 1; b <= c; b++) if (v[b] < v[a]) { x = v[a]; v[a] = v[b]; v[b] = x }
                printf "    %-48s %7.1f ms\n", s, v[int((c + 1) / 2)] / 1e6
            }
            printf "    largest memory used by a run: %d KB\n", kb
        }' "$TIMES"
}

for flow in credential_flow.sh petition_flow.sh; do
    report "$flow" debug=2
    report "$flow" debug=2,memmanager=lw
done
