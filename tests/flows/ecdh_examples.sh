#!/usr/bin/env bash
# The example flows a new user copies run end to end and print, step by step,
# exactly what their comments promise (keys are fresh in every run, so only
# the fields of the documents and the final results are printed).
set -eu
source "$(dirname "$0")/lib.bash"

expect_example ecdh_alice_bob.sh "\
Alice and Bob: key pairs, public keys exchanged, a message each way
1. Alice creates her key pair                -> alice-keypair.json   {Alice:{keypair:{private_key,public_key}}}
2. Bob creates his key pair                  -> bob-keypair.json     {Bob:{keypair:{private_key,public_key}}}
3. Alice publishes her public key            -> alice-public.json    {Alice:{public_key}}
4. Bob publishes his public key              -> bob-public.json      {Bob:{public_key}}
5. Alice encrypts a message for Bob          -> alice-to-bob.json    {Alice:{secret_message:{checksum,header,iv,text}}}
6. Bob decrypts Alice's message              -> bob-reads.json       {text}
7. Bob encrypts his reply for Alice          -> bob-to-alice.json    {Bob:{secret_message:{checksum,header,iv,text}}}
8. Alice decrypts Bob's reply                -> alice-reads.json     {text}
Bob read:   Dear Bob, the meeting moves to Friday at noon.
Alice read: Noted, see you on Friday. Bob"

expect_example ecdh_signed_table.sh "\
A contract signed by Alice and checked by Carol
1. Alice creates her key pair                -> alice-keypair.json   {Alice:{keypair:{private_key,public_key}}}
2. Alice publishes her public key            -> alice-public.json    {Alice:{public_key}}
3. Alice signs the contract                  -> alice-signed.json    {contract:{buyer,item,price,seller},signature:{r,s}}
4. Carol checks the signed contract          -> carol-checked.json   {contract:{buyer,item,price,seller}}
5. Carol checks a contract with a new price  -> refused: The signature by Alice is not authentic
Carol accepted: {\"contract\":{\"buyer\":\"Bob\",\"item\":\"bicycle, blue\",\"price\":120,\"seller\":\"Alice\"}}"

expect_example ecdh_shared_secret.sh "\
Alice and Bob: a message sealed with a shared secret
1. Alice encrypts with the shared secret     -> alice-sealed.json    {secret_message:{checksum,header,iv,text}}
2. Bob decrypts with the shared secret       -> bob-reads.json       {header,text}
3. The same with a guessed secret            -> refused: Decryption error: authentication failure, checksum mismatch
Bob read: {\"header\":\"Alice to Bob, 2 May\",\"text\":\"The vault code is 4711.\"}"

[ "$failures" -eq 0 ] || { echo "$failures example(s) failed" >&2; exit 1; }
echo "ecdh examples: 3 passed"
