// Constant-time check, run under valgrind's memcheck (make ct-check). Every secret is marked
// undefined before the operation that takes it; memcheck then reports each branch and each
// memory index that depends on it ("Conditional jump or move depends on uninitialised value",
// "Use of uninitialised value" in an address), and the run fails. A result is marked defined
// again (declassified) only where the operation hands it back, as a caller would publish it.
// Outside valgrind the requests do nothing and the program only runs the operations.
#include <valgrind/memcheck.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "classes/big.h"
#include "classes/object.h"
#include "classes/octet.h"
#include "host/context.h"
#include "kit/big384.h"
#include "kit/declassify.h"
#include "kit/fp.h"
#include "kit/fp12.h"
#include "kit/g1.h"
#include "kit/g2.h"
#include "kit/pairing.h"
#include "kit/scalar.h"
#include "kit/secp256k1.h"
#include "lauxlib.h"
#include "lua.h"
#include "runtime/library.h"

namespace kit = kor::kit;

namespace {

template <typename T>
void secret(T &value) {
    VALGRIND_MAKE_MEM_UNDEFINED(&value, sizeof value);
}

// Folds a declassified result into a checksum that is printed, so no work is optimised away.
uint64_t checksum = 0;

template <typename T>
void publish(const T &value) {
    VALGRIND_MAKE_MEM_DEFINED(&value, sizeof value);
    const auto *bytes = reinterpret_cast<const uint8_t *>(&value);
    for (size_t i = 0; i < sizeof value; ++i) checksum = checksum * 131 + bytes[i];
}

// A fixed, public source of bytes: the check is about branches, not about randomness.
void fill_counter(void *self, uint8_t *out, size_t n) {
    auto *counter = static_cast<uint8_t *>(self);
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(++*counter * 37 + i);
}

kit::big384 secret_scalar(uint64_t seed) {
    kit::big384 k{};
    for (int i = 0; i < 4; ++i) k.limb[i] = seed * 0x9E3779B97F4A7C15ull + static_cast<uint64_t>(i);
    secret(k);
    return k;
}

kit::big384 secret_big(uint64_t seed) {
    kit::big384 a{};
    for (int i = 0; i < 5; ++i) a.limb[i] = seed * 0xD1B54A32D192ED03ull + static_cast<uint64_t>(i);
    secret(a);
    return a;
}

void group_scalars() {
    const kit::G1 p = kit::g1_generator();
    const kit::G2 q = kit::g2_generator();
    publish(kit::g1_mul(p, secret_scalar(1)));
    publish(kit::g1_mul_any(p, secret_scalar(2)));
    publish(kit::g2_mul(q, secret_scalar(3)));
    publish(kit::g2_mul_any(q, secret_scalar(4)));
    publish(kit::gt_pow(kit::pairing(q, p), secret_scalar(5)));
    publish(kit::fp12_pow(kit::pairing(q, p), secret_scalar(7)));
    publish(kit::scalar_reduce(secret_scalar(6)));
}

// Field inversions of secret elements (the normalisation of a secret multiple, for one).
void field_inversions() {
    kit::Fp a = kit::fp_from_u64(0x9E3779B97F4A7C15ull);
    secret(a);
    publish(kit::fp_inv(a));
    kit::Fp2 b{kit::fp_from_u64(12345), kit::fp_from_u64(67890)};
    secret(b);
    publish(kit::fp2_inv(b));
    kit::Fp12 f = kit::pairing(kit::g2_generator(), kit::g1_generator());
    secret(f);
    publish(kit::fp12_inv(f));
}

template <typename F>
void big_result(F operation) {
    kit::big384 out{};
    const kit::big384_status status = operation(out);
    publish(status);
    publish(out);
}

void big_modular() {
    const kit::big384_modulus &r = kit::big384_order_modulus();
    const kit::big384 a = secret_big(7), b = secret_big(8);
    kit::dbig384 wide{};
    kit::big384_mul(wide, a, b);
    big_result([&](kit::big384 &out) { return kit::big384_mod(out, a, r); });
    big_result([&](kit::big384 &out) { return kit::big384_mod(out, wide, r); });
    big_result([&](kit::big384 &out) { return kit::big384_modmul(out, a, b, r); });
    big_result([&](kit::big384 &out) { return kit::big384_modsqr(out, a, r); });
    big_result([&](kit::big384 &out) { return kit::big384_modneg(out, a, r); });
    big_result([&](kit::big384 &out) { return kit::big384_modsub(out, a, b, r); });
    big_result([&](kit::big384 &out) { return kit::big384_modinv(out, a, r); });
    big_result([&](kit::big384 &out) { return kit::big384_moddiv(out, a, b, r); });
    uint8_t bytes[128];
    uint8_t counter = 0;
    fill_counter(&counter, bytes, sizeof bytes);
    secret(bytes);
    big_result([&](kit::big384 &out) {
        return kit::big384_random_reduce(out, bytes, kit::big384_random_bytes_needed(r), r);
    });
}

// Key generation and signing on secp256k1: the secret and the nonce are undefined.
void keys_and_signatures() {
    static uint8_t memory[1 << 16];
    if (kit::secp_context_memory() > sizeof memory) {
        std::fprintf(stderr, "ct_check: secp256k1 context needs more memory\n");
        return;
    }
    secp256k1_context *ctx = kit::secp_context_create(memory);
    uint8_t counter = 0;
    const kit::secp_random random{fill_counter, &counter};
    uint8_t d[kit::secp_scalar_bytes];
    fill_counter(&counter, d, sizeof d);
    secret(d);
    uint8_t pub[kit::secp_public_bytes];
    publish(kit::secp_public_from_secret(ctx, d, pub));
    publish(pub);
    uint8_t e[kit::secp_scalar_bytes] = {1, 2, 3};
    uint8_t nonce[kit::secp_scalar_bytes];
    fill_counter(&counter, nonce, sizeof nonce);
    secret(nonce);
    uint8_t r[kit::secp_scalar_bytes], s[kit::secp_scalar_bytes];
    publish(kit::secp_sign(ctx, d, e, nonce, random, r, s));
    publish(r);
    publish(s);
    // The Diffie-Hellman secret with a public key of the same secret: x of d·(d·G).
    uint8_t x[kit::secp_scalar_bytes];
    publish(kit::secp_shared_x(ctx, d, pub, sizeof pub, x));
    publish(x);
    kit::secp_context_destroy(ctx);
}

// ---- Class methods, through a real context ----
//
// Scripts create each value as any script would, then hand it to ct_secret, which marks its
// secret bytes undefined; ct_publish marks a result defined again, as the caller publishes it.
// The class methods, the schemes written over them and the codecs then run on the marked bytes.

void mark_bytes(const void *p, size_t n, bool secret_bytes) {
    if (secret_bytes)
        VALGRIND_MAKE_MEM_UNDEFINED(p, n);
    else
        VALGRIND_MAKE_MEM_DEFINED(p, n);
}

// The secret bytes of the value at index i: a text's characters, an OCTET's content, a BIG's
// limbs, a point's or FP12's value, or those of every value in a table (two levels).
void mark_value(lua_State *L, int i, bool secret_bytes, int depth = 0) {
    i = lua_absindex(L, i);
    if (lua_type(L, i) == LUA_TSTRING) {
        size_t n = 0;
        const char *text = lua_tolstring(L, i, &n);
        mark_bytes(text, n, secret_bytes);
    } else if (luaL_testudata(L, i, "korrin.octet")) {
        const octet *o = o_arg(L, i);
        mark_bytes(o->val, static_cast<size_t>(o->len), secret_bytes);
    } else if (luaL_testudata(L, i, BIG_TYPE_NAME)) {
        const big *b = big_arg(L, i);
        if (b->doublesize)
            mark_bytes(b->dval, sizeof *b->dval, secret_bytes);
        else
            mark_bytes(b->val, sizeof *b->val, secret_bytes);
    } else if (lua_type(L, i) == LUA_TUSERDATA) {
        auto *body = static_cast<char *>(lua_touserdata(L, i)) + sizeof(object_header);
        mark_bytes(body, lua_rawlen(L, i) - sizeof(object_header), secret_bytes);
    } else if (lua_type(L, i) == LUA_TTABLE && depth < 2) {
        lua_pushnil(L);
        while (lua_next(L, i)) {
            mark_value(L, -1, secret_bytes, depth + 1);
            lua_pop(L, 1);
        }
    }
}

int lua_ct_secret(lua_State *L) {
    mark_value(L, 1, true);
    lua_settop(L, 1);
    return 1;
}

int lua_ct_publish(lua_State *L) {
    mark_value(L, 1, false);
    lua_settop(L, 1);
    return 1;
}

void declassify_for_check(const void *p, size_t n) {
    VALGRIND_MAKE_MEM_DEFINED(p, n);
}

struct class_probe {
    const char *name;
    const char *script;
};

const class_probe kClassProbes[] = {
    {"BIG:octet, BIG:hex, BIG+BIG, BIG:modinv",
     "local k = ct_secret(BIG.new(OCTET.random(32)))\n"
     "ct_publish(k:octet()) ct_publish(k:hex()) ct_publish(k + k)\n"
     "ct_publish(k:modinv(ECP.order())) ct_publish(k .. k)"},
    {"ECP*BIG, ECP2*BIG",
     "local k = ct_secret(BIG.random())\n"
     "ct_publish(ECP.generator() * k) ct_publish(ECP2.generator() * k) ct_publish(k * "
     "ECP.generator())"},
    {"OCTET:base64, OCTET:hex, OCTET:url64",
     "local o = ct_secret(OCTET.random(48))\n"
     "ct_publish(o:base64()) ct_publish(o:hex()) ct_publish(o:url64())"},
    {"OCTET.from_base64, from_hex, from_url64",
     "ct_publish(OCTET.from_base64(ct_secret(OCTET.random(48):base64())))\n"
     "ct_publish(OCTET.from_base64(ct_secret(OCTET.random(47):base64())))\n"
     "ct_publish(OCTET.from_hex(ct_secret(OCTET.random(48):hex())))\n"
     "ct_publish(OCTET.from_url64(ct_secret(OCTET.random(47):url64())))\n"
     "ct_publish(OCTET.is_base64(ct_secret(OCTET.random(48):base64())))"},
    {"ECDH.pubgen, ECDH.session, ECDH.sign",
     "local priv = ct_secret(ECDH.keygen().private)\n"
     "ct_publish(ECDH.pubgen(priv))\n"
     "ct_publish({ECDH.session(priv, ECDH.keygen().public)})\n"
     "ct_publish(ECDH.sign(priv, 'a message'))"},
    {"HMAC, KDF2, PBKDF2, AES-GCM, AES-CTR keyed by an OCTET",
     "local key = ct_secret(OCTET.random(32))\n"
     "local h = HASH.new('sha256')\n"
     "ct_publish(h:hmac(key, 'a message')) ct_publish(h:kdf2(key))\n"
     "ct_publish(h:pbkdf2(key, 'salt', 2, 32))\n"
     "ct_publish({AES.gcm_encrypt(key, 'a message', OCTET.random(12), 'a header')})\n"
     "ct_publish({AES.gcm_decrypt(key, OCTET.random(16), OCTET.random(12), 'a header')})\n"
     "ct_publish(AES.ctr(key, OCTET.random(32), OCTET.random(16)))"},
    {"Shamir share creation",
     "local LAG = require'crypto_lagrange_interpolation'\n"
     "ct_publish(LAG.create_shared_secret(5, 3, ct_secret(BIG.random())))"},
    {"Coconut blind signing",
     "local C = require'crypto_coconut'\n"
     "local sk = C.ca_keygen() ct_secret(sk.x) ct_secret(sk.y)\n"
     "local d = ct_secret(INT.random())\n"
     "local Lambda = C.prepare_blind_sign(ECP.generator() * d, d)\n"
     "ct_publish(Lambda)\n"
     "ct_publish(C.blind_sign(sk, Lambda))"},
    {"Schnorr signing",
     "require'crypto_schnorr_signature'\n"
     "local sk = ct_secret(key_gen().sk)\n"
     "ct_publish(Sign(sk, OCTET.from_string('a message')))"},
};

// The schemes publish every point they compute from a secret scalar (keys, commitments, proofs),
// which the discrete logarithm keeps from telling the scalar: multiplication by a secret is
// checked, and its product counts as published from then on.
const char kPublicPoints[] =
    "for _, p in ipairs({ECP.generator(), ECP2.generator()}) do\n"
    "  local mt = getmetatable(p)\n"
    "  for _, name in ipairs({'mul', '__mul'}) do\n"
    "    local f = mt[name]\n"
    "    if f then mt[name] = function(a, b) return ct_publish(f(a, b)) end end\n"
    "  end\n"
    "end";

// The class-level control: base58 is not constant time, and must be seen.
const class_probe kClassControl = {"base58 of a secret (control)",
                                   "ct_publish(ct_secret(OCTET.random(32)):base58())"};

int run_class_probes(const class_probe *probes, size_t count) {
    kor::kit::declassify_install(declassify_for_check);
    kor_context *ctx = kor_init("debug=0,memmanager=sys,color=0", nullptr, nullptr);
    if (!ctx) {
        std::fprintf(stderr, "ct_check: no context\n");
        return 1;
    }
    lua_register(ctx->lua, "ct_secret", lua_ct_secret);
    lua_register(ctx->lua, "ct_publish", lua_ct_publish);
    if (kor_exec_script(ctx, kPublicPoints) != 0) {
        std::fprintf(stderr, "ct_check: the point wrappers failed\n");
        return 1;
    }
    int failures = 0;
    for (size_t i = 0; i < count; i++) {
        std::fprintf(stderr, "ct_check: %s\n", probes[i].name);
        if (kor_exec_script(ctx, probes[i].script) != 0) {
            std::fprintf(stderr, "ct_check: the probe failed: %s\n", probes[i].name);
            failures++;
        }
    }
    kor_teardown(ctx);
    return failures ? 1 : 0;
}

// The control: a branch and a table index on a secret, which the check must report.
int control() {
    kit::big384 k = secret_scalar(9);
    static const uint64_t table[16] = {1, 2, 3, 5, 8, 13, 21, 34, 55, 89, 144, 233, 377, 610, 987};
    uint64_t sum = table[k.limb[0] & 15];
    if (k.limb[1] & 1) sum += 1;
    publish(sum);
    std::printf("ct_check control: checksum %016llx\n", static_cast<unsigned long long>(checksum));
    return 0;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc > 1 && std::strcmp(argv[1], "--control") == 0) return control();
    if (argc > 1 && std::strcmp(argv[1], "--class-control") == 0)
        return run_class_probes(&kClassControl, 1);
    group_scalars();
    field_inversions();
    big_modular();
    keys_and_signatures();
    if (run_class_probes(kClassProbes, sizeof kClassProbes / sizeof kClassProbes[0]) != 0) return 1;
    std::printf("ct_check: %s, checksum %016llx\n",
                RUNNING_ON_VALGRIND ? "under valgrind" : "without valgrind",
                static_cast<unsigned long long>(checksum));
    return 0;
}
