# A configured random seed makes a run repeatable: the same seed gives the same
# random values and the same traversal order of a table with text keys.
set -e
source "$(dirname "$0")/lib.bash"

seed=$(printf '%02x' $(seq 0 63) | tr -d '\n')
other=$(printf '%02x' $(seq 64 127) | tr -d '\n')

cat >"$work/order.lua" <<'EOF'
local t = {}
for i = 1, 64 do t['key' .. i] = i end
local order = {}
for k in pairs(t) do order[#order + 1] = k end
print(table.concat(order, ' '))
print(RNGSEED:hex())
print(OCTET.random(16):hex())
EOF

run -c "debug=0,rngseed=hex:$seed" "$work/order.lua"
expect_status 0 "seeded run"
first=$(cat "$work/out")
[ "$(sed -n 2p "$work/out")" = "$seed" ] || fail "RNGSEED holds the configured bytes"

run -c "debug=0,rngseed=hex:$seed" "$work/order.lua"
expect_status 0 "second seeded run"
expect_stdout "$first" "the same seed repeats the run exactly"

run -c "debug=0,rngseed=hex:$other" "$work/order.lua"
expect_status 0 "run with another seed"
[ "$(sed -n 2p "$work/out")" = "$other" ] || fail "RNGSEED follows the seed"
[ "$(sed -n 3p "$work/out")" != "$(echo "$first" | sed -n 3p)" ] ||
    fail "another seed draws other random bytes"

# The run says, once, that it is deterministic; an unseeded run does not.
deterministic='Random seed is external: the generator is deterministic, for tests only'
run -c "debug=1,color=0,rngseed=hex:$seed" "$work/order.lua"
expect_status 0 "seeded run at the default verbosity"
expect_stderr "[*] $deterministic" "seeded run"
[ "$(grep -cF -- "$deterministic" "$work/err")" -eq 1 ] || fail "the warning appears once"
run -c "debug=1" "$work/order.lua"
expect_no_stderr "$deterministic" "unseeded run"

finish
