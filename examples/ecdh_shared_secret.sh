#!/usr/bin/env bash
# Alice and Bob encrypt with a secret they already share.
#
# Every party runs korrin on its own. A run reads its keys (-k) and its data
# (-a) as JSON documents, runs a Korscript program (-z, here on standard
# input) and prints one JSON document, which the next party takes as input.
# The message is sealed with AES-GCM under a key derived from the shared
# secret (KDF2 with SHA-256); a header travels in clear but is authenticated
# with it, so neither the text nor the header can be changed unnoticed.
# The secret is hashed once, without salt: it must be 32 random bytes, never a
# passphrase, which would fall to offline guessing (korrin warns about a
# shorter secret).
#
# Usage: examples/ecdh_shared_secret.sh [path/to/korrin]     (default out/build/korrin)
#        SHOW_DOCUMENTS=1 examples/ecdh_shared_secret.sh     also prints every document
set -euo pipefail
# korrin, $work, party and refused live in examples/lib.bash.
source "$(dirname "$0")/lib.bash" "$@"

# Bob's program: the shared secret and Alice's secret message in; the text
# and the header out, only when they are exactly what Alice sealed.
bob_decrypts() {
    cat <<'KOR'
rule check version 1.0.0
Scenario 'ecdh': Bob decrypts with the shared secret
Given I have a 'base64' named 'secret'
Given I have a 'secret message'
When I decrypt the text of 'secret message' with 'secret'
Then print the 'text' as 'string'
And print the 'header' as 'string' in 'secret message'
KOR
}

echo "Alice and Bob: a message sealed with a shared secret"

# 32 random bytes, base64-encoded; with SEED, the SHA-256 of the seed text
# and the secret's name.
random_secret() {
    if [ -z "${SEED:-}" ]; then
        head -c 32 /dev/urandom | base64 -w 0
        return
    fi
    printf '%s/%s' "$SEED" "$1" >"$work/seed.txt"
    echo 'print(sha256(DATA):base64())' | "$korrin" -c debug=0 -a "$work/seed.txt"
}

# The secret both know, agreed beforehand; each keeps it in its own keys.
printf '{"secret":"%s"}' "$(random_secret shared)" >"$work/shared-secret.json"

# 1. Alice seals the message under the secret, with a header of her choice.
printf '{"message":"The vault code is 4711.","header":"Alice to Bob, 2 May"}' \
    >"$work/alice-message.json"
party "1. Alice encrypts with the shared secret" alice-sealed.json \
    -k "$work/shared-secret.json" -a "$work/alice-message.json" <<'KOR'
rule check version 1.0.0
Scenario 'ecdh': Alice encrypts with the shared secret
Given I have a 'base64' named 'secret'
Given I have a 'string' named 'message'
Given I have a 'string' named 'header'
When I encrypt the secret message 'message' with 'secret'
Then print the 'secret message'
KOR

# 2. Bob opens it with the same secret.
bob_decrypts | party "2. Bob decrypts with the shared secret" bob-reads.json \
    -k "$work/shared-secret.json" -a "$work/alice-sealed.json"

# 3. A guessed secret does not open it.
printf '{"secret":"%s"}' "$(random_secret guessed)" >"$work/guessed-secret.json"
bob_decrypts | refused "3. The same with a guessed secret" eve-reads.json \
    -k "$work/guessed-secret.json" -a "$work/alice-sealed.json"

echo "Bob read: $(cat "$work/bob-reads.json")"
