#!/usr/bin/env bash
# A generated 300-line Korscript program (imports, computations, prints)
# parsed and run end to end: the median wall time of several runs, the
# instructions callgrind counts, and the cost of one line, taken as the
# difference between the 300-line program and a 1-line one over 299 lines,
# once for the whole run and once for parsing and matching alone.
set -euo pipefail
# korrin, $work and the timing and counting helpers live in bench/lib.bash.
source "$(dirname "$0")/lib.bash" "$@"
runs=${RUNS:-11}

hex_of() { printf '%032x' "$1"; }

write_data() {
    local i sep=''
    printf '{' >"$work/data.json"
    for i in $(seq 1 50); do
        printf '%s"h%d":"%s","n%d":%d' "$sep" "$i" "$(hex_of $((i * 7919)))" "$i" "$i" \
            >>"$work/data.json"
        sep=','
    done
    printf '}' >>"$work/data.json"
}

# 1 rule, 100 imports, 150 computations, 49 prints.
write_program() {
    local i
    {
        echo "rule check version 1.0.0"
        for i in $(seq 1 50); do echo "Given I have a 'hex' named 'h$i'"; done
        for i in $(seq 1 50); do echo "Given I have a 'number' named 'n$i'"; done
        for i in $(seq 1 25); do echo "When I append 'h$((i + 25))' to 'h$i'"; done
        for i in $(seq 1 25); do echo "When I write string 'text $i' in 's$i'"; done
        for i in $(seq 1 25); do
            echo "When I create the result of 'n$i' + 'n$((i + 25))'"
            echo "When I rename the 'result' to 'r$i'"
        done
        for i in $(seq 26 50); do echo "When I copy the 'h$i' to 'c$i'"; done
        for i in $(seq 1 25); do echo "When I set 'k$i' to '$(hex_of "$i")' as 'hex'"; done
        for i in $(seq 1 25); do echo "Then print the 'r$i'"; done
        for i in $(seq 1 24); do echo "Then print the 's$i'"; done
    } >"$work/p300.kor"
    echo "Given I have a 'hex' named 'h1'" >"$work/p1.kor"
}

# A Lua script that parses (and matches) a program without running it.
write_parse_only() {
    local program=$1 target=$2
    {
        echo "KOR:begin()"
        echo "KOR:parse([==["
        cat "$program"
        echo "]==])"
        echo "exitcode(0)"
    } >"$target"
}

run_program() { "$korrin" -c debug=0 -a "$work/data.json" -z "$1" >/dev/null 2>&1; }

median_ms() { in_ms "$(median_ns run_program "$1")" 2; }

instructions() { callgrind_count "$korrin" -c debug=0 -a "$work/data.json" "$@"; }

write_data
write_program
write_parse_only "$work/p300.kor" "$work/parse300.lua"
write_parse_only "$work/p1.kor" "$work/parse1.lua"
[ "$(wc -l <"$work/p300.kor")" -eq 300 ] || { echo "generator error: not 300 lines" >&2; exit 1; }
run_program "$work/p300.kor" || { echo "the 300-line program failed" >&2; exit 1; }

echo "  wall time, median of $runs runs: 300 lines $(median_ms "$work/p300.kor") ms," \
    "1 line $(median_ms "$work/p1.kor") ms"
if ! have_valgrind; then
    echo "  valgrind not installed: instruction counts skipped"
    exit 0
fi
run300=$(instructions -z "$work/p300.kor")
run1=$(instructions -z "$work/p1.kor")
parse300=$(instructions "$work/parse300.lua")
parse1=$(instructions "$work/parse1.lua")
echo "  instructions, whole run: 300 lines $run300, 1 line $run1," \
    "per line $(((run300 - run1) / 299))"
echo "  instructions, parse and match only: 300 lines $parse300, 1 line $parse1," \
    "per line $(((parse300 - parse1) / 299))"
