// HASH: digest objects (SHA-2, SHA-3) and the derivations built on them: HMAC, KDF2, PBKDF2.
//
// The object lives in interpreter memory (the run's memory manager). The running digest behind
// it is an OpenSSL context, which OpenSSL allocates on its own heap: the library offers no way to
// place it elsewhere. The object owns that context and its collector frees it (OpenSSL wipes it
// on the way), so no state outlives the object.
#include <strings.h>

#include <cstring>

#include "classes/classes.h"
#include "classes/object.h"
#include "classes/octet.h"
#include "host/bounds.h"
#include "host/context.h"
#include "host/log.h"
#include "host/sandbox.h"
#include "kit/openssl.h"
#include "lauxlib.h"
#include "lua.h"

namespace {

using kor::kit::bytes_in;
using kor::kit::digest_kind;

constexpr char kHashType[] = "korrin.hash";
constexpr size_t kNameBytes = 16;  // up to 15 characters and the terminator
constexpr lua_Integer kDefaultIterations = 5000;
constexpr kor_class kHashClass = {kHashType, "hash", luaopen_hash, object_tag("HASH")};

struct hash_object {
    char name[kNameBytes];
    kor::kit::digest_state state;
    int32_t digest_len;
};

struct kind_name {
    const char *prefix;  // compared without regard to case, only this many characters
    digest_kind kind;
};

constexpr kind_name kKindNames[] = {
    {"sha256", digest_kind::sha256},    {"sha384", digest_kind::sha384},
    {"sha512", digest_kind::sha512},    {"sha3_25", digest_kind::sha3_256},
    {"sha3_51", digest_kind::sha3_512},
};

bool kind_of_name(const char *name, digest_kind &kind) {
    for (const kind_name &k : kKindNames) {
        if (strncasecmp(name, k.prefix, std::strlen(k.prefix)) == 0) {
            kind = k.kind;
            return true;
        }
    }
    return false;
}

// Operands are read through views taken before the function allocates (see octet_view).
bytes_in bytes_of(octet_view o) {
    return {reinterpret_cast<const uint8_t *>(o.val), static_cast<size_t>(o.len)};
}

uint8_t *bytes_at(octet *o) {
    return reinterpret_cast<uint8_t *>(o->val);
}

hash_object *hash_arg(lua_State *L, int index) {
    return static_cast<hash_object *>(object_check(L, index, kHashClass, sizeof(hash_object)));
}

// The derivations pick their digest by the object's digest length, so a SHA3-256 object derives
// with SHA-256 and a SHA3-512 object with SHA-512.
digest_kind derivation_kind(const hash_object *h) {
    switch (h->digest_len) {
        case 48:
            return digest_kind::sha384;
        case 64:
            return digest_kind::sha512;
        default:
            return digest_kind::sha256;
    }
}

[[noreturn]] void computation_failed(lua_State *L, const char *function) {
    lerror(L, "%s: digest computation failed", function);
}

octet *push_digest(lua_State *L, hash_object *h) {
    octet *out = o_new(L, h->digest_len);
    if (!kor::kit::openssl_digest_finish(h->state, bytes_at(out)))
        computation_failed(L, "hash_yeld");
    out->len = h->digest_len;
    return out;
}

void absorb(lua_State *L, hash_object *h, int index) {
    const octet_view data = o_view(o_arg(L, index));
    if (!kor::kit::openssl_digest_feed(h->state, bytes_of(data)))
        computation_failed(L, "hash_feed");
}

int hash_new(lua_State *L) {
    const char *name = luaL_optstring(L, 1, "sha256");
    digest_kind kind;
    if (!kind_of_name(name, kind)) lerror(L, "Hash algorithm not known: %s", name);
    auto *h = static_cast<hash_object *>(object_push(L, kHashClass, sizeof(hash_object),
                                                     "Error allocating new hash generator in "
                                                     "hash_new"));
    *h = hash_object{};
    std::strncpy(h->name, name, kNameBytes - 1);
    h->digest_len = static_cast<int32_t>(kor::kit::openssl_digest_bytes(kind));
    // The kit's state may live in the run's pool, where dead objects' states
    // go back only once the collector has run their finalizers.
    bool started = kor::kit::openssl_digest_start(h->state, kind);
    if (!started) {
        lua_gc(L, LUA_GCCOLLECT, 0);
        started = kor::kit::openssl_digest_start(h->state, kind);
    }
    if (!started) lerror(L, "Error allocating new hash generator in %s", "hash_new");
    func(L, "new hash type %s", h->name);
    return 1;
}

int hash_feed(lua_State *L) {
    absorb(L, hash_arg(L, 1), 2);
    return 0;
}

int hash_yeld(lua_State *L) {
    push_digest(L, hash_arg(L, 1));
    return 1;
}

int hash_process(lua_State *L) {
    hash_object *h = hash_arg(L, 1);
    absorb(L, h, 2);
    push_digest(L, h);
    return 1;
}

int hash_hmac(lua_State *L) {
    hash_object *h = hash_arg(L, 1);
    digest_kind kind = h->state.kind;
    if (kind != digest_kind::sha256 && kind != digest_kind::sha512)
        lerror(L, "%s", "HMAC is only supported for hash SHA256 or SHA512");
    const octet_view key = o_view(o_arg(L, 2));
    const octet_view message = o_view(o_arg(L, 3));
    octet *out = o_new(L, h->digest_len + 1);
    if (!kor::kit::openssl_hmac(kind, bytes_of(key), bytes_of(message), bytes_at(out)))
        computation_failed(L, "hash_hmac");
    out->len = h->digest_len;
    return 1;
}

int hash_kdf2(lua_State *L) {
    hash_object *h = hash_arg(L, 1);
    const octet_view z = o_view(o_arg(L, 2));
    octet *out = o_new(L, h->digest_len + 15);
    auto length = static_cast<size_t>(h->digest_len);
    if (!kor::kit::openssl_kdf2(derivation_kind(h), bytes_of(z), {bytes_at(out), length}))
        computation_failed(L, "hash_kdf2");
    out->len = h->digest_len;
    return 1;
}

// The options table form, (password, {salt =, iterations =, length =}), is laid out on the stack
// as the positional form (password, salt, iterations, length) before either is read.
void spread_pbkdf2_options(lua_State *L) {
    if (!lua_istable(L, 3)) return;
    lua_settop(L, 3);
    lua_getfield(L, 3, "salt");
    lua_getfield(L, 3, "iterations");
    lua_getfield(L, 3, "length");
    lua_remove(L, 3);
}

int hash_pbkdf2(lua_State *L) {
    hash_object *h = hash_arg(L, 1);
    spread_pbkdf2_options(L);
    const octet_view password = o_view(o_arg(L, 2));
    const octet_view salt = o_view(o_arg(L, 3));
    lua_Integer iterations = luaL_optinteger(L, 4, kDefaultIterations);
    lua_Integer length = luaL_optinteger(L, 5, password.len);
    // Zero or negative counts would silently compute something other than PBKDF2.
    if (iterations < 1)
        lerror(L, "%s: iterations must be 1 or more, this is %d", "hash_pbkdf2",
               static_cast<int>(iterations));
    octet *out = o_new(L, length);
    // Every block of the output takes the iterations anew, each two runs of the digest.
    const auto blocks =
        static_cast<unsigned long long>((out->max + h->digest_len - 1) / h->digest_len);
    kor_count_work(L, blocks * static_cast<unsigned long long>(iterations));
    if (!kor::kit::openssl_pbkdf2(derivation_kind(h), bytes_of(password), bytes_of(salt),
                                  static_cast<uint32_t>(iterations),
                                  {bytes_at(out), size_t(out->max)}))
        computation_failed(L, "hash_pbkdf2");
    out->len = out->max;
    return 1;
}

int hash_destroy(lua_State *L) {
    auto *h = static_cast<hash_object *>(object_test(L, 1, kHashClass, sizeof(hash_object)));
    if (h && object_collect(L, h, kHashClass)) kor::kit::openssl_digest_release(h->state);
    return 0;
}

}  // namespace

int luaopen_hash(lua_State *L) {
    static const luaL_Reg class_functions[] = {
        {"new", hash_new},       {"hmac", hash_hmac},    {"kdf2", hash_kdf2}, {"kdf", hash_kdf2},
        {"pbkdf2", hash_pbkdf2}, {"pbkdf", hash_pbkdf2}, {nullptr, nullptr},
    };
    static const luaL_Reg methods[] = {
        {"process", hash_process}, {"feed", hash_feed},     {"yeld", hash_yeld},
        {"do", hash_process},      {"hmac", hash_hmac},     {"kdf2", hash_kdf2},
        {"kdf", hash_kdf2},        {"pbkdf2", hash_pbkdf2}, {"pbkdf", hash_pbkdf2},
        {"__gc", hash_destroy},    {nullptr, nullptr},
    };
    kor_add_class(L, "hash", class_functions, methods);
    return 1;
}
