#!/usr/bin/env bash
# Warm runners against fresh processes: small Korscript runs (a key pair, a
# signature verification) per second on 1, 2, 4 and all cores, first as
# fresh `korrin` processes (one loop of processes per core), then on warm
# runners in one process (one thread and one runner per core, see
# runner_throughput.cpp). The cost of a run is the wall time per run on one
# core; the last line gives how much cheaper a warm run is.
set -euo pipefail
# korrin and $work live in bench/lib.bash.
source "$(dirname "$0")/lib.bash" "$@"
throughput=$(dirname "$korrin")/korrin_runner_throughput
seconds=${SECONDS_PER_POINT:-2}
per_loop=${RUNS_PER_LOOP:-100}
all=$(nproc)
counts=${CORES:-"1 2 4 $all"}

cat >"$work/keypair.kor" <<'KOR'
Scenario 'ecdh': Alice creates her key pair
Given I am 'Alice'
When I create the keypair
Then print my data
KOR
cat >"$work/publish.kor" <<'KOR'
Scenario 'ecdh': Alice publishes her public key
Given I am 'Alice'
Given I have my 'keypair'
Then print my 'public key' from 'keypair'
KOR
cat >"$work/sign.kor" <<'KOR'
Scenario 'ecdh': Alice signs the contract
Given I am 'Alice'
Given I have my 'keypair'
Given I have a 'string dictionary' named 'contract'
When I create the signature of 'contract'
Then print the 'contract'
And print the 'signature'
KOR
cat >"$work/verify.kor" <<'KOR'
Scenario 'ecdh': Carol checks the contract signed by Alice
Given I have a 'public key' from 'Alice'
Given I have a 'string dictionary' named 'contract'
Given I have a 'signature'
When I verify the 'contract' has a signature in 'signature' by 'Alice'
Then print the 'contract'
KOR
printf '{"contract":{"seller":"Alice","item":"bicycle","price":120}}' >"$work/contract.json"
"$korrin" -c debug=0 -z "$work/keypair.kor" >"$work/pair.json"
"$korrin" -c debug=0 -z -k "$work/pair.json" "$work/publish.kor" >"$work/public.json"
"$korrin" -c debug=0 -z -k "$work/pair.json" -a "$work/contract.json" "$work/sign.kor" \
    >"$work/signed.json"

# loop NAME: per_loop fresh processes of program NAME, one after another.
loop() {
    local i
    case $1 in
        keypair) for i in $(seq "$per_loop"); do
            "$korrin" -c debug=0 -z "$work/keypair.kor" >/dev/null; done ;;
        verify) for i in $(seq "$per_loop"); do
            "$korrin" -c debug=0 -z -k "$work/public.json" -a "$work/signed.json" \
                "$work/verify.kor" >/dev/null; done ;;
    esac
}

echo "fresh processes (${per_loop} per core):"
printf '  %-14s %8s %12s %14s\n' program cores runs/s runs/s/core
for name in keypair verify; do
    for n in $counts; do
        start=$(date +%s%N)
        for _ in $(seq "$n"); do loop "$name" & done
        wait
        end=$(date +%s%N)
        awk -v name="$name" -v n="$n" -v runs=$((n * per_loop)) -v ns=$((end - start)) \
            'BEGIN { r = runs / (ns / 1e9); printf "  %-14s %8d %12.0f %14.0f\n", name, n, r, r / n }'
    done
done

echo "warm runners (${seconds} s per point):"
# shellcheck disable=SC2086
"$throughput" "$seconds" $counts
