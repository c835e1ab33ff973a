# Shared by the end-to-end benchmarks: the korrin binary, a work folder, Lua
# loops, wall times and their medians, instruction counts under callgrind,
# and a stand-in for korrin that the example flows can run. A benchmark
# sources it with the korrin binary as $1 and sets runs, the number of timed
# runs of a median (and loop_setup, the start of its Lua loops).

korrin=$(cd "$(dirname "${1:?path to korrin}")" && pwd)/$(basename "$1")
examples=$(cd "$(dirname "${BASH_SOURCE[0]}")/../examples" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# have_valgrind: instructions can be counted.
have_valgrind() { command -v valgrind >/dev/null; }

# quiet COMMAND...: COMMAND with its output and errors discarded.
quiet() { "$@" >/dev/null 2>&1; }

# lua_must_run NAME SCRIPT: the Lua script completes, else the benchmark
# stops with "NAME failed".
lua_must_run() { quiet "$korrin" -c debug=0 "$2" || { echo "$1 failed" >&2; exit 1; }; }

# median: the middle one of the numbers on standard input, one a line (the
# lower middle one of an even count).
median() { sort -n | awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)] }'; }

# wall_ns COMMAND...: the wall time of one run of COMMAND, in nanoseconds (to
# the microsecond), read from bash's own clock where it has one: a date
# process would add its own start, most of a millisecond, to every short run.
wall_ns() {
    local start end
    if [ -z "${EPOCHREALTIME:-}" ]; then
        start=$(date +%s%N)
        "$@"
        end=$(date +%s%N)
        echo $((end - start))
        return
    fi
    start=${EPOCHREALTIME//[^0-9]/}
    "$@"
    end=${EPOCHREALTIME//[^0-9]/}
    echo $(((end - start) * 1000))
}

# median_ns COMMAND...: the median wall time of $runs runs of COMMAND.
median_ns() {
    local i
    for i in $(seq 1 "$runs"); do wall_ns "$@"; done | median
}

# lua_ns SCRIPT: the median wall time of $runs runs of a Lua script.
lua_ns() { median_ns quiet "$korrin" -c debug=0 "$1"; }

# in_ms NANOSECONDS PLACES: the time in whole microseconds, written in
# milliseconds with PLACES decimals.
in_ms() {
    awk -v ns="$1" -v places="$2" 'BEGIN { printf "%." places "f", int(ns / 1000) / 1000 }'
}

# per_op TOTAL BASE COUNT UNIT FORMAT: (TOTAL - BASE) / COUNT / UNIT, written
# with the printf FORMAT.
per_op() {
    awk -v a="$1" -v b="$2" -v n="$3" -v unit="$4" -v format="$5" \
        'BEGIN { printf format, (a - b) / n / unit }'
}

# callgrind_count [valgrind options] COMMAND...: the instructions callgrind
# counts in one run of COMMAND.
callgrind_count() {
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
        sed -n 's/.*Collected : //p' | tr -d ,
}

# stand_in FILE: writes FILE, a stand-in for korrin ($REAL_KORRIN) that the
# examples run instead. It adds EXTRA_CONF to the configuration, leaving the
# arguments in the array args; standard input is the rest of the stand-in,
# which runs "$REAL_KORRIN" "${args[@]}".
stand_in() {
    {
        cat <<'HEAD'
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
HEAD
        cat
    } >"$1"
    chmod +x "$1"
    export REAL_KORRIN=$korrin
}

# write_loop FILE COUNT STATEMENT: a Lua script that runs $loop_setup, then
# STATEMENT COUNT times, and completes when x is set.
write_loop() {
    printf '%s\nfor _ = 1, %s do\n    %s\nend\nassert(x)\nexitcode(0)\n' "$loop_setup" "$2" "$3" >"$1"
}

# per_operation EMPTY ENTRY...: for each ENTRY "name|calls timed|calls under
# callgrind|statement", a line with the cost of one statement: a loop of
# write_loop of the calls against the same loop of the statement EMPTY,
# (loop with the call - empty loop) / calls, as the median wall time of $runs
# runs and, when valgrind is installed, the instructions callgrind counts.
per_operation() {
    local empty=$1 entry name n n_callgrind statement line empty_ns op_ns empty_ins op_ins
    shift
    echo "  per operation (wall: median of $runs runs; instructions: callgrind):"
    for entry in "$@"; do
        IFS='|' read -r name n n_callgrind statement <<<"$entry"
        write_loop "$work/empty.lua" "$n" "$empty"
        write_loop "$work/op.lua" "$n" "$statement"
        lua_must_run "$name" "$work/op.lua"
        empty_ns=$(lua_ns "$work/empty.lua")
        op_ns=$(lua_ns "$work/op.lua")
        line=$(printf '    %-22s %s ns' "$name" "$(per_op "$op_ns" "$empty_ns" "$n" 1 %10.0f)")
        if have_valgrind; then
            write_loop "$work/empty_cg.lua" "$n_callgrind" "$empty"
            write_loop "$work/op_cg.lua" "$n_callgrind" "$statement"
            empty_ins=$(callgrind_count "$korrin" -c debug=0 "$work/empty_cg.lua")
            op_ins=$(callgrind_count "$korrin" -c debug=0 "$work/op_cg.lua")
            line="$line $(((op_ins - empty_ins) / n_callgrind)) instructions"
        fi
        echo "$line"
    done
    have_valgrind || echo "  valgrind not installed: instruction counts skipped"
}
