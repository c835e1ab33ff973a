#!/usr/bin/env bash
# Korscript cost against program length: generated programs of 10, 100, 300,
# 1000 and 3000 lines (a rule, imports, computations and prints in fixed
# proportions, DATA growing with them), each parsed and run end to end. For
# every length: the median wall time of several runs, the instructions
# callgrind counts and those instructions per line. A cost linear in the
# length keeps the last column flat.
set -euo pipefail
# korrin, $work and the timing and counting helpers live in bench/lib.bash.
source "$(dirname "$0")/lib.bash" "$@"
runs=${RUNS:-5}
lengths=${LENGTHS:-10 100 300 1000 3000}

hex_of() { printf '%032x' "$1"; }

# Pairs of inputs (a hex string and a number) for p pairs.
write_data() {
    local pairs=$1 target=$2 i sep=''
    {
        printf '{'
        for i in $(seq 1 "$pairs"); do
            printf '%s"h%d":"%s","n%d":%d' "$sep" "$i" "$(hex_of $((i * 7919)))" "$i" "$i"
            sep=','
        done
        printf '}'
    } >"$target"
}

# n lines: 1 rule, n/6 pairs of imports, n/10 groups of five computations,
# prints for the rest.
write_program() {
    local n=$1 target=$2 pairs groups prints i j x y
    pairs=$((n / 6)); [ "$pairs" -ge 1 ] || pairs=1
    groups=$((n / 10)); [ "$groups" -ge 1 ] || groups=1
    prints=$((n - 1 - 2 * pairs - 5 * groups))
    {
        echo "rule check version 1.0.0"
        for i in $(seq 1 "$pairs"); do
            echo "Given I have a 'hex' named 'h$i'"
            echo "Given I have a 'number' named 'n$i'"
        done
        for j in $(seq 1 "$groups"); do
            x=$(((j - 1) % pairs + 1)); y=$((j % pairs + 1))
            echo "When I copy the 'h$x' to 'c$j'"
            echo "When I write string 'text $j' in 's$j'"
            echo "When I create the result of 'n$x' + 'n$y'"
            echo "When I rename the 'result' to 'r$j'"
            echo "When I set 'k$j' to '$(hex_of "$j")' as 'hex'"
        done
        for i in $(seq 1 "$prints"); do
            j=$(((i - 1) / 4 % groups + 1))
            case $(((i - 1) % 4)) in
                0) echo "Then print the 'r$j'" ;;
                1) echo "Then print the 's$j'" ;;
                2) echo "Then print the 'c$j'" ;;
                3) echo "Then print the 'k$j'" ;;
            esac
        done
    } >"$target"
    write_data "$pairs" "$target.json"
}

have_valgrind || echo "  valgrind not installed: instruction counts skipped"
printf '  %6s %10s %14s %12s\n' lines 'wall ms' instructions 'per line'
for n in $lengths; do
    program="$work/p$n.kor"
    write_program "$n" "$program"
    [ "$(wc -l <"$program")" -eq "$n" ] || { echo "generator error: not $n lines" >&2; exit 1; }
    run=("$korrin" -c debug=0 -a "$program.json" -z "$program")
    quiet "${run[@]}" || { echo "the $n-line program failed" >&2; exit 1; }
    wall=$(in_ms "$(median_ns quiet "${run[@]}")" 2)
    if have_valgrind; then
        count=$(callgrind_count "${run[@]}")
        printf '  %6d %10s %14d %12d\n' "$n" "$wall" "$count" $((count / n))
    else
        printf '  %6d %10s %14s %12s\n' "$n" "$wall" - -
    fi
done
