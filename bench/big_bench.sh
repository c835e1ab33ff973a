#!/usr/bin/env bash
# BIG operations through the class, as scripts pay for them: a Lua loop of N calls (modmul
# modulo the group order, modmul modulo a 384-bit odd modulus, modinv modulo the group order)
# against the same loop without the call. Reports the median wall time of several runs and the
# instructions callgrind counts, both per operation: (loop with the call - empty loop) / N.
set -euo pipefail
# korrin, $work and the timing and counting helpers live in bench/lib.bash.
source "$(dirname "$0")/lib.bash" "$@"
runs=${RUNS:-5}
n=${N:-100000}
n_callgrind=${N_CALLGRIND:-20000}

# What the loops of write_loop (bench/lib.bash) start from; x is the result.
loop_setup=$(cat <<LUA
local B = require'big'
local O = require'octet'
local r = B.new(O.from_hex('01002001800c00b809c04401c81698b381de05f095a120d3973b2099ebfebc0001'))
local m = B.new(O.from_hex('$(printf 'c3%.0s' $(seq 1 47))c5'))
local a, b = B.random(), B.random()
local x = a
LUA
)

declare -A operations=(
    ["modmul mod r"]='x = B.modmul(x, b)'
    ["modmul mod 384-bit m"]='x = B.modmul(x, b, m)'
    ["modinv mod r"]='x = B.modinv(a, r)'
    ["a * b (mod r)"]='x = a * b'
)
order=("modmul mod r" "modmul mod 384-bit m" "modinv mod r" "a * b (mod r)")

instructions() { callgrind_count "$korrin" -c debug=0 "$1"; }

write_loop "$work/empty.lua" "$n" 'x = a'
write_loop "$work/empty_cg.lua" "$n_callgrind" 'x = a'
lua_must_run "the loop script" "$work/empty.lua"
empty_ns=$(lua_ns "$work/empty.lua")
if have_valgrind; then empty_ins=$(instructions "$work/empty_cg.lua"); fi

echo "  per operation, $n calls (wall, median of $runs runs) and $n_callgrind calls (callgrind):"
for name in "${order[@]}"; do
    write_loop "$work/op.lua" "$n" "${operations[$name]}"
    write_loop "$work/op_cg.lua" "$n_callgrind" "${operations[$name]}"
    lua_must_run "$name" "$work/op.lua"
    op_ns=$(lua_ns "$work/op.lua")
    line=$(printf '    %-22s %s ns' "$name" "$(per_op "$op_ns" "$empty_ns" "$n" 1 %8.0f)")
    if have_valgrind; then
        op_ins=$(instructions "$work/op_cg.lua")
        line="$line $(((op_ins - empty_ins) / n_callgrind)) instructions"
    fi
    echo "$line"
done
have_valgrind || echo "  valgrind not installed: instruction counts skipped"
