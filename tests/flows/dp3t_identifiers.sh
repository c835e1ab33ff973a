#!/usr/bin/env bash
# A device's ephemeral identifiers for two days (a day key and its renewal)
# and two epochs (15 minutes, and 7, which does not divide the day), checked
# against the same derivation computed apart from korrin: SHA-256 for the
# renewal, HMAC-SHA256 of the broadcast key under the day key, and AES-256
# of the counter block of every period (eight zero bytes, then the period
# big-endian) under that key, for the periods 0 up to and including
# 1440 / epoch. Each available outside computation is used: python3 with the
# cryptography module, and the openssl command.
set -eu
source "$(dirname "$0")/lib.bash"

broadcast='broadcast key'
day_one=$(printf 'the day key of a device' | sha256sum | cut -c1-64)

# identifiers NAME RENEWALS: the program of a device that renews its day key
# RENEWALS times, then prints the day's identifiers and the key.
identifiers() {
    local renew=()
    for ((i = 0; i < $2; i++)); do renew+=("When I renew the secret day key to a new day"); done
    printf '%s\n' "rule check version 1.0.0" "rule input encoding hex" "rule output encoding hex" \
        "Scenario 'dp3t': the identifiers of $1" \
        "Given I have a 'hex' named 'secret day key'" "Given I have a 'string' named 'broadcast key'" \
        "Given I have a 'number' named 'epoch'" "${renew[@]}" \
        "When I create the ephemeral ids for today" \
        "Then print the 'ephemeral ids'" "Then print the 'secret day key'"
}

# The identifiers printed, one hex text per line, and the day key used.
ids_of() { sed -e 's/^{"ephemeral_ids":\["//' -e 's/"\],"secret_day_key":.*$//' -e 's/","/\n/g' "$1"; }
key_of() { sed -e 's/^.*"secret_day_key":"//' -e 's/"}$//' "$1"; }

# oracle_python KEY EPOCH RENEWALS: the day key after RENEWALS renewals, then
# the identifiers, one hex text per line.
oracle_python() {
    python3 - "$@" "$broadcast" <<'PY'
import hashlib, hmac, sys
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes
key, epoch, renewals, broadcast = bytes.fromhex(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
for _ in range(renewals):
    key = hashlib.sha256(key).digest()
print(key.hex())
prf = hmac.new(key, broadcast.encode(), hashlib.sha256).digest()
for period in range(1440 // epoch + 1):
    aes = Cipher(algorithms.AES(prf), modes.ECB()).encryptor()
    print(aes.update(bytes(8) + period.to_bytes(8, "big")).hex())
PY
}

hex_of() { od -An -v -tx1 | tr -d ' \n'; }

oracle_openssl() {
    local key=$1 epoch=$2 renewals=$3 prf period
    for ((; renewals > 0; renewals--)); do
        key=$(printf '%s' "$key" | xxd_reverse | openssl dgst -sha256 -binary | hex_of)
    done
    echo "$key"
    prf=$(printf '%s' "$broadcast" | openssl dgst -sha256 -mac HMAC -macopt "hexkey:$key" -binary | hex_of)
    for ((period = 0; period <= 1440 / epoch; period++)); do
        head -c 16 /dev/zero | openssl enc -aes-256-ctr -K "$prf" -iv "$(printf '%016x%016x' 0 "$period")" | hex_of
        echo
    done
}

# Hexadecimal text to bytes, without xxd.
xxd_reverse() { sed 's/../\\x&/g' | xargs -0 printf '%b'; }

oracles=()
if command -v python3 >/dev/null && python3 -c 'import cryptography' 2>/dev/null; then oracles+=(python); fi
if command -v openssl >/dev/null; then oracles+=(openssl); fi
[ "${#oracles[@]}" -gt 0 ] || fail "neither python3 with cryptography nor openssl found: nothing to check against"

checked=0
for epoch in 15 7; do
    printf '{"secret_day_key":"%s","broadcast_key":"%s","epoch":%s}' "$day_one" "$broadcast" "$epoch" \
        >"$work/device-$epoch.json"
    for renewals in 0 1; do
        name="day-$((renewals + 1))-epoch-$epoch"
        run_step "$name" "$(identifiers "$name" "$renewals")" "" "$work/device-$epoch.json" ||
            fail "$name did not complete"
        { key_of "$work/$name.json"; ids_of "$work/$name.json"; } >"$work/$name.korrin"
        count=$(($(wc -l <"$work/$name.korrin") - 1))
        [ "$count" -eq $((1440 / epoch + 1)) ] || fail "$name gave $count identifiers"
        for oracle in "${oracles[@]}"; do
            "oracle_$oracle" "$day_one" "$epoch" "$renewals" >"$work/$name.$oracle"
            if cmp -s "$work/$name.korrin" "$work/$name.$oracle"; then
                checked=$((checked + count))
            else
                fail "$name differs from $oracle:"
                diff "$work/$name.korrin" "$work/$name.$oracle" | head -n 5 >&2
            fi
        done
    done
done

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed" >&2; exit 1; }
echo "dp3t identifiers: two days, two epochs, $checked identifiers equal to those of: ${oracles[*]}"
