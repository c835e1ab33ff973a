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

# A Korscript program that draws values, arrays, picks and shuffles prints
# the same bytes under the same seed.
cat >"$work/draws.kor" <<'EOF'
rule check version 1.0.0
Given I have a 'string array' named 'deck'
When I create the random 'nonce'
And I create the random object of '100' bits
And I rename the 'random_object' to 'short'
And I create the array of '4' random objects of '64' bits
And I rename the 'array' to 'objects'
And I create the array of '6' random numbers modulo '1000'
And I randomize the 'deck' array
And I pick the random object in 'deck'
Then print data
EOF
echo '{"deck":["a","b","c","d","e","f","g","h"]}' >"$work/deck.json"

run -c "debug=0,rngseed=hex:$seed" -a "$work/deck.json" -z "$work/draws.kor"
expect_status 0 "seeded Korscript draws"
drawn=$(cat "$work/out")
[ -n "$drawn" ] || fail "the program prints its draws"

run -c "debug=0,rngseed=hex:$seed" -a "$work/deck.json" -z "$work/draws.kor"
expect_stdout "$drawn" "the same seed draws the same values, arrays and shuffle"

run -c "debug=0,rngseed=hex:$other" -a "$work/deck.json" -z "$work/draws.kor"
[ "$(cat "$work/out")" != "$drawn" ] || fail "another seed draws other values"

# Under the pool, tables keyed by tables, byte strings, functions and floats
# also traverse in one order: such keys hash by their offset in the pool, and
# objects print as that offset, never as a host address.
cat >"$work/objects.lua" <<'EOF'
local t = {}
for i = 1, 40 do
    t[{}] = i; t[OCTET.from_number(i)] = -i; t[i + 0.5] = 2 * i; t[function() end] = 3 * i
end
local order = {}
for k, v in pairs(t) do order[#order + 1] = (math.type(k) or luatype(k)) .. '=' .. v end
print(table.concat(order, ' '))
local offset = tonumber(tostring({}):match('^table: 0x(%x+)$'), 16)
assert(offset and offset < 4096000, 'an object shows as its offset in the pool')
EOF
run -c "debug=0,memmanager=lw,rngseed=hex:$seed" "$work/objects.lua"
expect_status 0 "seeded run with object keys"
objects=$(cat "$work/out")
for i in 1 2 3 4; do
    run -c "debug=0,memmanager=lw,rngseed=hex:$seed" "$work/objects.lua"
    expect_stdout "$objects" "object keys repeat their order under the pool ($i)"
done

# The run says, once, that it is deterministic; an unseeded run does not.
deterministic='Random seed is external: the generator is deterministic, for tests only'
run -c "debug=1,color=0,rngseed=hex:$seed" "$work/order.lua"
expect_status 0 "seeded run at the default verbosity"
expect_stderr "[*] $deterministic" "seeded run"
[ "$(grep -cF -- "$deterministic" "$work/err")" -eq 1 ] || fail "the warning appears once"
run -c "debug=1" "$work/order.lua"
expect_no_stderr "$deterministic" "unseeded run"

finish
