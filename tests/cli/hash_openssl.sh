# The hash statements of Korscript against openssl: digests of texts and
# numbers with the configured and the named hash, HMAC, KDF2 (the digest of
# the value followed by the counter 00 00 00 01) and PBKDF2 (5000 rounds, as
# long as the password).
set -e
source "$(dirname "$0")/lib.bash"

command -v openssl >/dev/null || { echo "FAILED: openssl is needed for this test" >&2; exit 1; }

message='Korrin hashes this'
key='a key of some length'
salt='pepper'
printf '{"message":"%s","key":"%s","salt":"%s","n":42}' "$message" "$key" "$salt" >"$work/data.json"

digest() { openssl dgst "-$1" -r | cut -d' ' -f1; }
hmac() { printf '%s' "$message" | openssl dgst "-$1" -hmac "$key" -r | cut -d' ' -f1; }
kdf2() { { printf '%s' "$message"; printf '\000\000\000\001'; } | digest "$1"; }
pbkdf2() {
    openssl kdf -keylen ${#message} -kdfopt "digest:$1" -kdfopt "pass:$message" \
        -kdfopt "salt:$salt" -kdfopt iter:5000 PBKDF2 | tr -d ':\n' | tr 'A-F' 'a-f'
}

# program HASH_RULE: every hash statement once, results under their own names.
program() {
    cat <<EOF
rule check version 1.0.0
rule output encoding hex
$1
Given I have a 'string' named 'message'
And I have a 'string' named 'key'
And I have a 'string' named 'salt'
And I have a 'number' named 'n'
When I create the hash of 'message'
And I rename the 'hash' to 'configured'
And I create the hash of 'n'
And I rename the 'hash' to 'number'
And I create the hash of 'message' using 'sha512'
And I rename the 'hash' to 'sha512'
And I create the hash of 'message' using 'Sha256'
And I create the HMAC of 'message' with key 'key'
And I create the key derivation of 'message'
And I rename the 'key_derivation' to 'kdf2'
And I create the key derivation of 'message' with password 'salt'
Then print the 'configured'
And print the 'number'
And print the 'sha512'
And print the 'hash'
And print the 'HMAC'
And print the 'kdf2'
And print the 'key_derivation'
EOF
}

# expected ALGORITHM: the document the program prints with that configured hash.
expected() {
    local upper
    upper=$(echo "$1" | tr 'a-z' 'A-Z')
    local format='"HMAC":"%s","configured":"%s","hash":"%s","kdf2":"%s"'
    format+=',"key_derivation":"%s","number":"%s","sha512":"%s"'
    printf "{$format}" \
        "$(hmac "$1")" "$(printf '%s' "$message" | digest "$1")" \
        "$(printf '%s' "$message" | digest sha256)" "$(kdf2 "$1")" "$(pbkdf2 "$upper")" \
        "$(printf '42' | digest "$1")" "$(printf '%s' "$message" | digest sha512)"
}

for algorithm in sha256 sha512; do
    rule=""
    [ "$algorithm" = sha256 ] || rule="rule set hash $algorithm"
    program "$rule" >"$work/program.kor"
    run -c debug=0 -a "$work/data.json" -z "$work/program.kor"
    expect_status 0 "hash statements with $algorithm"
    expect_stdout "$(expected "$algorithm")" "every hash statement agrees with openssl ($algorithm)"
done

finish
