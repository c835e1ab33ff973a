#!/usr/bin/env bash
# Runs a korrin command (the native one, or cli.mjs) with a seed of its own
# for every call: the Nth call of a flow gets the Nth seed drawn from $FLOW_SEED,
# so that the same flow makes the same calls with the same seeds under any
# build. Usage: KORRIN_REAL=cmd KORRIN_CALLS=counter-file FLOW_SEED=text seeded-korrin.sh ARGS...
set -euo pipefail
n=$(($(cat "$KORRIN_CALLS" 2>/dev/null || echo 0) + 1))
echo "$n" >"$KORRIN_CALLS"
half=$(printf '%s/%s' "$FLOW_SEED" "$n" | sha256sum | cut -c1-64)
args=()
seeded=0
while [ $# -gt 0 ]; do
    if [ "$1" = -c ]; then
        args+=(-c "$2,rngseed=hex:$half$half")
        seeded=1
        shift 2
    else
        args+=("$1")
        shift
    fi
done
[ $seeded = 1 ] || args=(-c "rngseed=hex:$half$half" "${args[@]}")
# shellcheck disable=SC2086
exec $KORRIN_REAL "${args[@]}"
