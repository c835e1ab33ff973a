#!/usr/bin/env bash
# ECDSA key generation and signing and AES-GCM of 1 MiB (encryption and decryption) as scripts
# pay for them: for each operation, a Lua loop of N calls against the same loop without the
# call, per operation: (loop with the call - empty loop) / N, as the median wall time of several
# runs and the instructions callgrind counts. The peers' figures follow: libsecp256k1 called
# directly (korrin_bench BM_ecdsa_sign_library, next to the binary), OpenSSL's GCM called
# directly on 1 MiB (BM_gcm_*_openssl) and `openssl speed` for GCM.
set -euo pipefail
# korrin, $work and the timing and counting helpers live in bench/lib.bash.
source "$(dirname "$0")/lib.bash" "$@"
runs=${RUNS:-5}
scale=${SCALE:-1}

# Both loops start with a key pair and a short encryption and decryption: what the first use of
# each costs a process (OpenSSL's algorithm fetch: 7 M instructions, 0.8 ms) is start-up's, and
# is left out of the figure per operation. The megabyte blocks the loop makes are its own.
loop_setup=$(cat <<'LUA'
local k = ECDH.keygen()
local key, iv, header = OCTET.random(32), OCTET.random(12), OCTET.from_string('header')
local text = OCTET.zero(1048576)
local message = OCTET.from_string('a message to sign')
local x = ECDH.aead_decrypt(key, ECDH.aead_encrypt(key, message, iv, header), iv, header)
x = k
LUA
)

# name | calls timed | calls under callgrind | statement
operations=(
    "ECDH.keygen|$((2000 * scale))|100|x = ECDH.keygen()"
    "ECDH.sign|$((2000 * scale))|100|x = ECDH.sign(k.private, message)"
    "AES-GCM encrypt 1 MiB|$((100 * scale))|5|x = ECDH.aead_encrypt(key, text, iv, header)"
    "AES-GCM decrypt 1 MiB|$((100 * scale))|5|x = ECDH.aead_decrypt(key, text, iv, header)"
)

per_operation 'x = k' "${operations[@]}"

echo "  peers:"
bench_binary=$(dirname "$korrin")/korrin_bench
if [ -x "$bench_binary" ]; then
    "$bench_binary" --benchmark_filter='BM_ecdsa_keygen_library|BM_ecdsa_sign_library|BM_ecdsa_sign_library_extra_data|BM_gcm_encrypt_1MB_openssl|BM_gcm_decrypt_1MB_openssl' \
        --benchmark_min_time=0.2 2>/dev/null | grep BM_ | sed 's/^/    /'
fi
# OpenSSL's own figure: its 16384-byte row scaled to 1 MiB, and whole 1 MiB buffers.
if command -v openssl >/dev/null; then
    openssl speed -evp aes-256-gcm -seconds 1 2>/dev/null | tail -n 1 |
        awk '{ v = $NF; sub("k", "", v)
               printf "    openssl speed aes-256-gcm 16384-byte row, per MiB: %.0f ns\n", 1048576 / (v * 1000) * 1e9 }'
    openssl speed -evp aes-256-gcm -bytes 1048576 -seconds 1 2>/dev/null | tail -n 1 |
        awk '{ printf "    openssl speed aes-256-gcm 1 MiB: %.0f ns\n", 1048576 / ($2 * 1000) * 1e9 }'
fi
