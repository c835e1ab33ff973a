#!/usr/bin/env bash
# The pairing classes as scripts pay for them: for each operation, a Lua loop of N calls against
# the same loop without the call. Reports the median wall time of several runs and the
# instructions callgrind counts, both per operation: (loop with the call - empty loop) / N.
set -euo pipefail
# korrin, $work and the timing and counting helpers live in bench/lib.bash.
source "$(dirname "$0")/lib.bash" "$@"
runs=${RUNS:-5}
scale=${SCALE:-1}

# What the loops of write_loop (bench/lib.bash) start from; x is the result.
loop_setup=$(cat <<'LUA'
local B, O = require'big', require'octet'
local P, Q = ECP.generator() * B.random(), ECP2.generator() * B.random()
local e = ECP2.miller(Q, P)
local k = B.random()
local p_bytes, q_bytes = P:octet(), Q:octet()
local x = P
LUA
)

# name | calls timed | calls under callgrind | statement
operations=(
    "ECP P * k|$((2000 * scale))|100|x = P * k"
    "ECP2 Q * k|$((1000 * scale))|50|x = Q * k"
    "ECP P + P|$((50000 * scale))|2000|x = P + P"
    "ECP.new(49 bytes)|$((2000 * scale))|100|x = ECP.new(p_bytes)"
    "ECP2.new(192 bytes)|$((1000 * scale))|50|x = ECP2.new(q_bytes)"
    "ECP.hashtopoint|$((2000 * scale))|100|x = ECP.hashtopoint('abc')"
    "ECP2.hashtopoint|$((500 * scale))|20|x = ECP2.hashtopoint('abc')"
    "ECP2.miller (pairing)|$((500 * scale))|20|x = ECP2.miller(Q, P)"
    "two pairings multiplied|$((250 * scale))|10|x = ECP2.miller(Q, P) * ECP2.miller(Q, P)"
    "ECP2.multipair (2 pairs)|$((250 * scale))|10|x = ECP2.multipair(Q, P, Q, P)"
    "FP12 pow (in GT)|$((1000 * scale))|50|x = e:pow(k)"
)

per_operation 'x = P' "${operations[@]}"
