# ECDH.sign against openssl: the steps docs/lua.md gives, run as they are
# written, verify a signature made in Lua (the digest is SHA-512 cut to 32
# bytes), and refuse it for another message.
set -e
source "$(dirname "$0")/lib.bash"
root=$(cd "$(dirname "$0")/../.." && pwd)
command -v openssl >/dev/null || { echo "FAILED: openssl is needed for this test" >&2; exit 1; }

# The shell block of the section on ECDH.sign.
awk '/^\*\*The digest `ECDH.sign` signs\*\*/ { on = 1 } on && /^```sh$/ { body = 1; next }
     body && /^```$/ { exit } body { print }' "$root/docs/lua.md" >"$work/verify.sh"
grep -q 'openssl pkeyutl -verify' "$work/verify.sh" || fail "docs/lua.md holds the openssl steps"

korrin=$(cd "$(dirname "$korrin")" && pwd)/$(basename "$korrin")
cd "$work"
printf 'The price is 120 and the buyer is Bob.' >msg
# Signatures whose r has a high first byte (a zero byte in front in DER), a
# zero first byte (dropped in DER), and any: the nonce is drawn until the
# wanted form turns up.
cat >sign.lua <<'LUA'
local wanted = KEYS
local kp = ECDH.keygen()
for _ = 1, 100000 do
    local sig = ECDH.sign(kp.private, DATA, OCTET.random(32))
    local r = sig.r:hex()
    if wanted == 'any' or (wanted == 'high' and r:match('^[89a-f]'))
        or (wanted == 'zero' and r:match('^00')) then
        print(kp.public:hex()) print(r) print(sig.s:hex())
        return
    end
end
error('no signature of the wanted form')
LUA
for form in high zero any any; do
    printf '%s' "$form" >form
    "$korrin" -c debug=0 -k form -a msg sign.lua >signed || { fail "signing ($form)"; break; }
    sed -n 1p signed >pub.hex; sed -n 2p signed >r.hex; sed -n 3p signed >s.hex
    (bash verify.sh >verified 2>&1) || fail "openssl refuses a signature of ECDH.sign ($form): $(cat verified)"
    grep -qF "Signature Verified Successfully" verified || fail "openssl verifies ($form)"
    printf 'The price is 121 and the buyer is Bob.' >msg.other
    cp msg msg.kept; cp msg.other msg
    ! bash verify.sh >refused 2>&1 || fail "openssl accepts the signature for another message ($form)"
    cp msg.kept msg
done
cd - >/dev/null
finish
