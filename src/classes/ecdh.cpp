// ECDH: secp256k1 key pairs, Diffie-Hellman session keys and ECDSA signatures over OCTETs, with
// AES-GCM under the ECDH names.
//
// Secret-key operations run on one libsecp256k1 context per run, placed in interpreter memory
// and kept in the registry until the interpreter closes. Every draw of randomness (keys, nonces,
// the context's blinding) comes from the run's generator, so a seeded run repeats exactly.
#include <cstring>

#include "classes/aes.h"
#include "classes/classes.h"
#include "classes/octet.h"
#include "host/context.h"
#include "host/log.h"
#include "host/memory.h"
#include "host/random.h"
#include "host/sandbox.h"
#include "kit/openssl.h"
#include "kit/secp256k1.h"
#include "kit/wipe.h"
#include "lauxlib.h"
#include "lua.h"

namespace {

namespace kit = kor::kit;
using kit::secp_public_bytes;
using kit::secp_scalar_bytes;

constexpr char kContextKey[] = "ecdh.run_context";         // registry slot of the holder
constexpr char kContextType[] = "ecdh.secp256k1_context";  // metatable of the holder
constexpr int kCoordinateCapacity = 33;
constexpr int kSignatureCapacity = 64;

// A 32-byte scalar that is wiped however the function leaves (errors unwind through here).
struct secret_scalar {
    uint8_t bytes[secp_scalar_bytes];
    ~secret_scalar() { kor::kit::wipe_zero(bytes, sizeof bytes); }
};

struct context_holder {
    secp256k1_context *ctx;  // the context lives in the memory that follows the holder
    bool blinded;            // blinded with fresh randomness in this run
};

void fill_from_run(void *, uint8_t *out, size_t n) {
    rng_fill(Z->rng, out, n);
}

constexpr kit::secp_random kRunRandom = {fill_from_run, nullptr};

// Operands are read through views taken before the function allocates (see octet_view).
const uint8_t *bytes_of(octet_view o) {
    return reinterpret_cast<const uint8_t *>(o.val);
}

uint8_t *bytes_at(octet *o) {
    return reinterpret_cast<uint8_t *>(o->val);
}

size_t length_of(octet_view o) {
    return static_cast<size_t>(o.len);
}

int context_collect(lua_State *L) {
    auto *holder = static_cast<context_holder *>(lua_touserdata(L, 1));
    if (holder && holder->ctx) {
        kit::secp_context_destroy(holder->ctx);
        holder->ctx = nullptr;
    }
    return 0;
}

context_holder *create_run_context(lua_State *L) {
    size_t size = sizeof(context_holder) + kit::secp_context_memory();
    auto *holder = static_cast<context_holder *>(lua_newuserdata(L, size));
    holder->ctx = nullptr;
    holder->blinded = false;
    if (luaL_newmetatable(L, kContextType)) {
        lua_pushcfunction(L, context_collect);
        lua_setfield(L, -2, "__gc");
    }
    lua_setmetatable(L, -2);
    holder->ctx = kit::secp_context_create(holder + 1);
    if (!holder->ctx) lerror(L, "Error allocating new secp256k1 context in %s", "ecdh");
    lua_setfield(L, LUA_REGISTRYINDEX, kContextKey);
    return holder;
}

context_holder *run_context_holder(lua_State *L) {
    if (lua_getfield(L, LUA_REGISTRYINDEX, kContextKey) == LUA_TUSERDATA) {
        auto *holder = static_cast<context_holder *>(lua_touserdata(L, -1));
        lua_pop(L, 1);
        if (holder->ctx) return holder;
        lerror(L, "NULL variable in %s", "ecdh");
    }
    lua_pop(L, 1);
    return create_run_context(L);
}

secp256k1_context *run_context(lua_State *L) {
    return run_context_holder(L)->ctx;
}

// The run's context for operations that draw secrets from the generator. It is blinded with
// fresh randomness the first time one of them runs in the run: every run has a context of its
// own, so one blinding per run keeps its base-point multiplications unpredictable.
secp256k1_context *blinded_run_context(lua_State *L, const char *function) {
    context_holder *holder = run_context_holder(L);
    if (holder->blinded) return holder->ctx;
    if (!kit::secp_context_blind(holder->ctx, kRunRandom))
        lerror(L, "%s: blinding of the secp256k1 context failed", function);
    holder->blinded = true;
    return holder->ctx;
}

// The first 32 bytes, big-endian; a shorter value is the number it spells (zeros in front).
void read_leading_scalar(octet_view o, uint8_t out[secp_scalar_bytes]) {
    std::memset(out, 0, secp_scalar_bytes);
    if (length_of(o) >= secp_scalar_bytes)
        std::memcpy(out, o.val, secp_scalar_bytes);
    else
        std::memcpy(out + secp_scalar_bytes - length_of(o), o.val, length_of(o));
}

// The last 32 bytes, big-endian; a shorter value is the number it spells.
void read_trailing_scalar(octet_view o, uint8_t out[secp_scalar_bytes]) {
    std::memset(out, 0, secp_scalar_bytes);
    if (length_of(o) >= secp_scalar_bytes)
        std::memcpy(out, o.val + length_of(o) - secp_scalar_bytes, secp_scalar_bytes);
    else
        std::memcpy(out + secp_scalar_bytes - length_of(o), o.val, length_of(o));
}

// A signature field longer than 32 bytes stands for its last 32 only when the bytes before
// them are zero: otherwise many different documents would verify as one signature.
bool zero_before_trailing_scalar(octet_view o) {
    for (size_t i = 0; i + secp_scalar_bytes < length_of(o); i++)
        if (o.val[i] != 0) return false;
    return true;
}

// A private key or nonce reduced modulo n; zero (a multiple of n) can sign or derive nothing.
void reduced_scalar(lua_State *L, octet_view o, uint8_t out[secp_scalar_bytes],
                    const char *function, const char *what) {
    read_leading_scalar(o, out);
    kit::secp_scalar_reduce(out, out);
    if (!kit::secp_secret_valid(out))
        lerror(L, "%s: invalid %s, zero modulo the curve order", function, what);
}

// e: the first 32 bytes of the SHA-512 digest of the message.
void message_digest(lua_State *L, octet_view message, uint8_t e[secp_scalar_bytes]) {
    uint8_t digest[kit::digest_max_bytes];
    if (!kit::openssl_digest_of(kit::digest_kind::sha512, {bytes_of(message), length_of(message)},
                                digest))
        lerror(L, "%s: digest computation failed", "ecdh");
    std::memcpy(e, digest, secp_scalar_bytes);
}

bool is_public_key(octet_view o) {
    return kit::secp_public_valid(bytes_of(o), length_of(o));
}

octet *push_scalar(lua_State *L, const uint8_t bytes[secp_scalar_bytes], int capacity) {
    octet *o = o_new(L, capacity);
    std::memcpy(o->val, bytes, secp_scalar_bytes);
    o->len = secp_scalar_bytes;
    return o;
}

// A function that hands a secret to libsecp256k1, whose frames (and the function's own, below
// this one) are cleared once it returns or raises: their spilled registers are out of reach of
// any holder.
template <int (*Function)(lua_State *)>
int with_stack_wiped(lua_State *L) {
    const kit::wipe_stack_on_exit scrub;
    return Function(L);
}

[[gnu::noinline]] int ecdh_keygen(lua_State *L) {
    secp256k1_context *ctx = blinded_run_context(L, "ecdh_keygen");
    secret_scalar d;
    uint8_t pub[secp_public_bytes];
    if (!kit::secp_secret_generate(d.bytes, kRunRandom) ||
        !kit::secp_public_from_secret(ctx, d.bytes, pub))
        lerror(L, "%s: key generation failed", "ecdh_keygen");
    lua_createtable(L, 0, 2);
    push_buffer_to_octet(L, reinterpret_cast<const char *>(pub), secp_public_bytes);
    lua_setfield(L, -2, "public");
    push_scalar(L, d.bytes, secp_scalar_bytes);
    lua_setfield(L, -2, "private");
    return 1;
}

// The given OCTET is rewritten with its reduced value, so that it equals what the key is.
// A key shorter than 32 bytes is already below n and keeps its bytes.
[[gnu::noinline]] int ecdh_pubgen(lua_State *L) {
    octet *given = o_arg(L, 1);
    secret_scalar d;
    read_leading_scalar(o_view(given), d.bytes);
    kit::secp_scalar_reduce(d.bytes, d.bytes);
    if (length_of(o_view(given)) >= secp_scalar_bytes) {
        std::memcpy(given->val, d.bytes, secp_scalar_bytes);
        given->len = secp_scalar_bytes;
    }
    if (!kit::secp_secret_valid(d.bytes))
        lerror(L, "%s: invalid private key, zero modulo the curve order", "ecdh_pubgen");
    octet *pub = o_new(L, secp_public_bytes);
    if (!kit::secp_public_from_secret(run_context(L), d.bytes, bytes_at(pub)))
        lerror(L, "%s: public key generation failed", "ecdh_pubgen");
    pub->len = secp_public_bytes;
    return 1;
}

[[gnu::noinline]] int ecdh_session(lua_State *L) {
    const octet_view first = o_view(o_arg(L, 1));
    const octet_view second = o_view(o_arg(L, 2));
    octet_view priv = first, pub = second;
    if (!is_public_key(second)) {
        if (!is_public_key(first))
            lerror(L, "%s: public key not found in any argument", "ecdh_session");
        priv = second;
        pub = first;
    }
    secret_scalar d, shared, key;
    reduced_scalar(L, priv, d.bytes, "ecdh_session", "private key");
    if (!kit::secp_shared_x(run_context(L), d.bytes, bytes_of(pub), length_of(pub), shared.bytes) ||
        !kit::openssl_kdf2(kit::digest_kind::sha256, shared.bytes, key.bytes))
        lerror(L, "%s: key agreement failed", "ecdh_session");
    push_scalar(L, key.bytes, secp_scalar_bytes);
    push_scalar(L, shared.bytes, secp_scalar_bytes);
    return 2;
}

int ecdh_checkpub(lua_State *L) {
    lua_pushboolean(L, is_public_key(o_view(o_arg(L, 1))));
    return 1;
}

[[gnu::noinline]] int ecdh_dsa_sign(lua_State *L) {
    const octet_view priv = o_view(o_arg(L, 1));
    const octet_view message = o_view(o_arg(L, 2));
    secret_scalar d, k;
    reduced_scalar(L, priv, d.bytes, "ecdh_dsa_sign", "private key");
    uint8_t e[secp_scalar_bytes];
    message_digest(L, message, e);
    const uint8_t *nonce = nullptr;
    if (!lua_isnoneornil(L, 3)) {
        reduced_scalar(L, o_view(o_arg(L, 3)), k.bytes, "ecdh_dsa_sign", "nonce");
        nonce = k.bytes;
    }
    secp256k1_context *ctx = nonce ? run_context(L) : blinded_run_context(L, "ecdh_dsa_sign");
    uint8_t r[secp_scalar_bytes], s[secp_scalar_bytes];
    if (!kit::secp_sign(ctx, d.bytes, e, nonce, kRunRandom, r, s))
        lerror(L, "%s: signature failed, the nonce gives r or s zero", "ecdh_dsa_sign");
    lua_createtable(L, 0, 2);
    push_scalar(L, r, kSignatureCapacity);
    lua_setfield(L, -2, "r");
    push_scalar(L, s, kSignatureCapacity);
    lua_setfield(L, -2, "s");
    return 1;
}

int ecdh_dsa_verify(lua_State *L) {
    const octet_view pub = o_view(o_arg(L, 1));
    const octet_view message = o_view(o_arg(L, 2));
    if (!lua_istable(L, 3)) {
        error(L, "Error in %s", "ecdh_dsa_verify");
        lerror(L, "%s", "signature argument invalid: not a table");
    }
    lua_settop(L, 3);
    lua_getfield(L, 3, "r");
    lua_getfield(L, 3, "s");
    const octet_view r_field = o_view(o_arg(L, 4));
    const octet_view s_field = o_view(o_arg(L, 5));
    if (!zero_before_trailing_scalar(r_field) || !zero_before_trailing_scalar(s_field)) {
        lua_pushboolean(L, 0);
        return 1;
    }
    uint8_t e[secp_scalar_bytes], r[secp_scalar_bytes], s[secp_scalar_bytes];
    read_trailing_scalar(r_field, r);
    read_trailing_scalar(s_field, s);
    message_digest(L, message, e);
    lua_pushboolean(L, kit::secp_verify(bytes_of(pub), length_of(pub), e, r, s));
    return 1;
}

int ecdh_public_xy(lua_State *L) {
    const octet_view pub = o_view(o_arg(L, 1));
    if (!is_public_key(pub)) lerror(L, "%s", "Invalid public key passed as argument");
    push_scalar(L, bytes_of(pub) + 1, kCoordinateCapacity);
    if (pub.len <= 2 * static_cast<int32_t>(secp_scalar_bytes)) return 1;
    push_scalar(L, bytes_of(pub) + 1 + secp_scalar_bytes, kCoordinateCapacity);
    return 2;
}

}  // namespace

int luaopen_ecdh(lua_State *L) {
    static const luaL_Reg class_functions[] = {
        {"keygen", with_stack_wiped<ecdh_keygen>},
        {"pubgen", with_stack_wiped<ecdh_pubgen>},
        {"aead_encrypt", aes_gcm_encrypt},
        {"aesgcm_encrypt", aes_gcm_encrypt},
        {"aes_encrypt", aes_gcm_encrypt},
        {"aead_decrypt", aes_gcm_decrypt},
        {"aesgcm_decrypt", aes_gcm_decrypt},
        {"aes_decrypt", aes_gcm_decrypt},
        {"session", with_stack_wiped<ecdh_session>},
        {"checkpub", ecdh_checkpub},
        {"pubcheck", ecdh_checkpub},
        {"validate", ecdh_checkpub},
        {"sign", with_stack_wiped<ecdh_dsa_sign>},
        {"verify", ecdh_dsa_verify},
        {"public_xy", ecdh_public_xy},
        {"pubxy", ecdh_public_xy},
        {nullptr, nullptr},
    };
    static const luaL_Reg methods[] = {{nullptr, nullptr}};
    act(L, "%s", "ECDH curve is SECP256K1");
    kor_add_class(L, "ecdh", class_functions, methods);
    return 1;
}
