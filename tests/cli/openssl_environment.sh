# OpenSSL's environment does not reach a run: a configuration file named by
# OPENSSL_CONF that makes FIPS-only implementations the default (which this
# build does not have, so every digest and cipher would fail) changes
# nothing, for digests, HMAC, key derivation and AES-GCM alike, and neither
# does a configuration file that does not parse.
set -e
source "$(dirname "$0")/lib.bash"

cat >"$work/fips.cnf" <<'CNF'
openssl_conf = openssl_init
[openssl_init]
alg_section = evp_properties
[evp_properties]
default_properties = fips=yes
CNF
echo 'this is [ not a configuration' >"$work/broken.cnf"

cat >"$work/uses.lua" <<'LUA'
local key = OCTET.from_hex(string.rep('42', 32))
local sealed, tag = ECDH.aead_encrypt(key, OCTET.from_string('text'), OCTET.from_hex(string.rep('24', 12)), OCTET.from_string('h'))
print(sha256('abc'):hex(), sha512('abc'):hex(), HASH.new('sha3_256'):process('abc'):hex())
print(HASH.new('sha256'):hmac(key, 'message'):hex(), KDF('abc'):hex())
print(sealed:hex(), tag:hex())
LUA

run -c debug=0 "$work/uses.lua"
expect_status 0 "without OPENSSL_CONF"
cp "$work/out" "$work/plain"
grep -q $'^ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad\t' "$work/plain" ||
    fail "the SHA-256 of abc"

for conf in fips.cnf broken.cnf; do
    set +e
    OPENSSL_CONF=$work/$conf "$korrin" -c debug=0 "$work/uses.lua" >"$work/out" 2>"$work/err"
    status=$?
    set -e
    expect_status 0 "OPENSSL_CONF=$conf"
    cmp -s "$work/out" "$work/plain" || fail "OPENSSL_CONF=$conf changes the results"
done
finish
