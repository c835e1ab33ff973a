#!/usr/bin/env bash
# Alice and Bob exchange encrypted messages.
#
# Every party runs korrin on its own. A run reads its keys (-k) and its data
# (-a) as JSON documents, runs a Korscript program (-z, here on standard
# input) and prints one JSON document, which the next party takes as input.
# Private keys stay with the party that created them: only public keys and
# encrypted messages travel. The key of a message is agreed between the
# sender's private key and the recipient's public key (ECDH on secp256k1),
# and the message is sealed with AES-GCM, so any change to it is detected;
# its header names sender and recipient, so it reads only in its direction.
# Keys that say who a party is belong in KEYS: a program fails rather than
# take a key pair or a peer's public key from DATA, which is written by
# whoever sent it (unless it says `rule set trust data`).
#
# Usage: examples/ecdh_alice_bob.sh [path/to/korrin]     (default out/build/korrin)
#        SHOW_DOCUMENTS=1 examples/ecdh_alice_bob.sh     also prints every document,
#                                                        private keys included
set -euo pipefail
# korrin, $work, party and merge live in examples/lib.bash.
source "$(dirname "$0")/lib.bash" "$@"

# The text of a document {"text":"..."}.
text_of() { sed -E 's/^\{"text":"(.*)"\}$/\1/' "$work/$1"; }

echo "Alice and Bob: key pairs, public keys exchanged, a message each way"

# 1, 2. Each party creates a key pair. The document holds the private key:
# it is the party's own and is never given to anyone.
party "1. Alice creates her key pair" alice-keypair.json <<'KOR'
rule check version 1.0.0
Scenario 'ecdh': Alice creates her key pair
Given I am 'Alice'
When I create the keypair
Then print my data
KOR
party "2. Bob creates his key pair" bob-keypair.json <<'KOR'
rule check version 1.0.0
Scenario 'ecdh': Bob creates his key pair
Given I am 'Bob'
When I create the keypair
Then print my data
KOR

# 3, 4. Each party reads its key pair and prints only the public key, under
# its own name: this is the document the other party receives.
party "3. Alice publishes her public key" alice-public.json -k "$work/alice-keypair.json" <<'KOR'
rule check version 1.0.0
Scenario 'ecdh': Alice publishes her public key
Given I am 'Alice'
Given I have my 'keypair'
Then print my 'public key' from 'keypair'
KOR
party "4. Bob publishes his public key" bob-public.json -k "$work/bob-keypair.json" <<'KOR'
rule check version 1.0.0
Scenario 'ecdh': Bob publishes his public key
Given I am 'Bob'
Given I have my 'keypair'
Then print my 'public key' from 'keypair'
KOR

# Each party's keys: its own key pair and the public key it received.
merge alice-keys.json alice-keypair.json bob-public.json
merge bob-keys.json bob-keypair.json alice-public.json

# 5. Alice encrypts for Bob with her private key and Bob's public key. The
# secret message (ciphertext, tag, iv and header) goes out under her name.
printf '{"message":"Dear Bob, the meeting moves to Friday at noon."}' >"$work/alice-message.json"
party "5. Alice encrypts a message for Bob" alice-to-bob.json \
    -k "$work/alice-keys.json" -a "$work/alice-message.json" <<'KOR'
rule check version 1.0.0
Scenario 'ecdh': Alice encrypts a message for Bob
Given I am 'Alice'
Given I have my 'keypair'
Given I have a 'public key' from 'Bob'
Given I have a 'string' named 'message'
When I encrypt the secret message of 'message' for 'Bob'
Then print my 'secret message'
KOR

# 6. Bob decrypts with his private key and Alice's public key: both sides
# agree on the same key. The run fails if the message was changed.
party "6. Bob decrypts Alice's message" bob-reads.json \
    -k "$work/bob-keys.json" -a "$work/alice-to-bob.json" <<'KOR'
rule check version 1.0.0
Scenario 'ecdh': Bob decrypts the message from Alice
Given I am 'Bob'
Given I have my 'keypair'
Given I have a 'public key' from 'Alice'
Given I have a 'secret message' from 'Alice'
When I decrypt the text of 'secret message' from 'Alice'
Then print the 'text' as 'string'
KOR

# 7, 8. The same the other way round: Bob replies, Alice reads.
printf '{"message":"Noted, see you on Friday. Bob"}' >"$work/bob-message.json"
party "7. Bob encrypts his reply for Alice" bob-to-alice.json \
    -k "$work/bob-keys.json" -a "$work/bob-message.json" <<'KOR'
rule check version 1.0.0
Scenario 'ecdh': Bob encrypts his reply for Alice
Given I am 'Bob'
Given I have my 'keypair'
Given I have a 'public key' from 'Alice'
Given I have a 'string' named 'message'
When I encrypt the secret message of 'message' for 'Alice'
Then print my 'secret message'
KOR
party "8. Alice decrypts Bob's reply" alice-reads.json \
    -k "$work/alice-keys.json" -a "$work/bob-to-alice.json" <<'KOR'
rule check version 1.0.0
Scenario 'ecdh': Alice decrypts the reply from Bob
Given I am 'Alice'
Given I have my 'keypair'
Given I have a 'public key' from 'Bob'
Given I have a 'secret message' from 'Bob'
When I decrypt the text of 'secret message' from 'Bob'
Then print the 'text' as 'string'
KOR

echo "Bob read:   $(text_of bob-reads.json)"
echo "Alice read: $(text_of alice-reads.json)"
