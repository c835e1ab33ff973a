#!/usr/bin/env bash
# The credential scheme's functions alone, as scripts pay for them: for each
# function, a Lua loop of N calls against the same loop without the call,
# reported as the median wall time of several runs per call. One pairing and
# G1 additions come first for scale; the count searches [n]hs from n = 1 up,
# and the last line shows what a table of 1000 multiples written as bytes one
# point at a time would cost instead.
set -euo pipefail
# korrin, $work and the timing and counting helpers live in bench/lib.bash.
source "$(dirname "$0")/lib.bash" "$@"
runs=${RUNS:-5}
scale=${SCALE:-1}

# What the loops of write_loop (bench/lib.bash) start from; x is the result.
loop_setup=$(cat <<'LUA'
local C = require('crypto_coconut')
local G1, G2, hs = C.G1, C.G2, C.hs
local d = INT.random()
local gamma = G1 * d
local sk, vk = C.ca_keygen()
local Lambda = C.prepare_blind_sign(gamma, d)
local sigma = C.aggregate_creds(d, { C.blind_sign(sk, Lambda) })
local Theta = C.prove_creds(vk, sigma, d)
local uid = OCTET.from_string('more_trees')
local Theta_p, zeta = C.prove_cred_petition(vk, sigma, d, uid)
local vote = C.prove_sign_petition(gamma, INT.new(1))
local scores = vote.scores
local tally = C.prove_tally_petition(d, scores)
local function naive_table()
    local index, sum = {}, hs
    for n = 1, 1000 do
        index[sum:octet():hex()] = n
        sum = sum + hs
    end
    return index
end
local function additions()
    local sum = hs
    for _ = 1, 1000 do sum = sum + hs end
    return sum
end
local x = G1
LUA
)

# name | calls | statement
operations=(
    "one pairing|$((200 * scale))|x = ECP2.miller(G2, G1)"
    "1000 G1 additions|$((20 * scale))|x = additions()"
    "request|$((100 * scale))|x = C.prepare_blind_sign(gamma, d)"
    "request check|$((100 * scale))|x = C.verify_pi_s(Lambda)"
    "blind signature|$((100 * scale))|x = C.blind_sign(sk, Lambda)"
    "proof|$((100 * scale))|x = C.prove_creds(vk, sigma, d)"
    "proof check|$((100 * scale))|x = C.verify_creds(vk, Theta)"
    "petition proof|$((100 * scale))|x = C.prove_cred_petition(vk, sigma, d, uid)"
    "petition proof check|$((100 * scale))|x = C.verify_cred_petition(vk, Theta_p, zeta, uid)"
    "vote|$((100 * scale))|x = C.prove_sign_petition(gamma, INT.new(1))"
    "vote check|$((100 * scale))|x = C.verify_sign_petition(gamma, vote)"
    "tally|$((100 * scale))|x = C.prove_tally_petition(d, scores)"
    "tally check|$((100 * scale))|x = C.verify_tally_petition(scores, tally, gamma)"
    "count|$((20 * scale))|x = C.count_signatures_petition(scores, tally)"
    "count table, octet per point|$((10 * scale))|x = naive_table()"
)

echo "  per call (wall: median of $runs runs):"
for entry in "${operations[@]}"; do
    IFS='|' read -r name n statement <<<"$entry"
    write_loop "$work/empty.lua" "$n" 'x = G1'
    write_loop "$work/op.lua" "$n" "$statement"
    lua_must_run "$name" "$work/op.lua"
    empty_ns=$(lua_ns "$work/empty.lua")
    op_ns=$(lua_ns "$work/op.lua")
    printf '    %-30s %s us\n' "$name" "$(per_op "$op_ns" "$empty_ns" "$n" 1000 %9.1f)"
done
