// AES: AES-GCM and the single-block AES-CTR transform, as class functions over OCTETs.
#include "classes/aes.h"

#include <algorithm>
#include <cstring>

#include "classes/classes.h"
#include "classes/octet.h"
#include "host/context.h"
#include "host/log.h"
#include "host/memory.h"
#include "host/sandbox.h"
#include "kit/openssl.h"
#include "kit/wipe.h"
#include "lauxlib.h"
#include "lua.h"

namespace {

using kor::kit::aes_block_bytes;
using kor::kit::bytes_in;
using kor::kit::gcm_tag_bytes;

constexpr int32_t kMinIvBytes = 12;

// Operands are read through views taken before the function allocates (see octet_view).
bytes_in bytes_of(octet_view o) {
    return {reinterpret_cast<const uint8_t *>(o.val), static_cast<size_t>(o.len)};
}

uint8_t *bytes_at(octet *o) {
    return reinterpret_cast<uint8_t *>(o->val);
}

// A block of keystream, wiped however the function leaves.
struct gcm_direction {
    const char *name;     // how the error lines name the function
    const char *aborted;  // the raised message
    bool (*run)(bytes_in key, bytes_in iv, bytes_in aad, bytes_in in, uint8_t *out,
                uint8_t tag[gcm_tag_bytes]);
};

constexpr gcm_direction kEncrypt = {"ECDH.aead_encrypt", "ECDH encryption aborted",
                                    kor::kit::openssl_gcm_encrypt};
constexpr gcm_direction kDecrypt = {"ECDH.aead_decrypt", "ECDH decryption aborted",
                                    kor::kit::openssl_gcm_decrypt};

// The key first, then the iv: a call wrong in both reports the key.
void check_gcm_sizes(lua_State *L, const gcm_direction &d, octet_view key, octet_view iv) {
    if (!kor::kit::openssl_aes_key_size_ok(static_cast<size_t>(key.len))) {
        error(L, "%s accepts only keys of 16,24,32, this is %u", d.name,
              static_cast<unsigned>(key.len));
        lerror(L, "%s", d.aborted);
    }
    if (iv.len < kMinIvBytes) {
        error(L, "%s accepts an iv of 12 bytes minimum, this is %u", d.name,
              static_cast<unsigned>(iv.len));
        lerror(L, "%s", d.aborted);
    }
}

// Equal in time that depends on the lengths only, never on the bytes.
bool same_tag(octet_view expected, const uint8_t computed[gcm_tag_bytes]) {
    if (expected.len != static_cast<int32_t>(gcm_tag_bytes)) return false;
    uint8_t difference = 0;
    for (size_t i = 0; i < gcm_tag_bytes; i++)
        difference |= static_cast<uint8_t>(static_cast<uint8_t>(expected.val[i]) ^ computed[i]);
    return difference == 0;
}

// (key, text, iv, header) -> transformed text, tag. With an expected tag, a
// text whose tag differs gives no plaintext: the output is wiped and the call
// fails.
int gcm_transform(lua_State *L, const gcm_direction &d, const octet_view *expected = nullptr) {
    const octet_view key = o_view(o_arg(L, 1));
    const octet_view text = o_view(o_arg(L, 2));
    const octet_view iv = o_view(o_arg(L, 3));
    const octet_view header = o_view(o_arg(L, 4));
    check_gcm_sizes(L, d, key, iv);
    octet *out = o_new_output(L, text.len + static_cast<int>(gcm_tag_bytes), text.len);
    octet *tag = o_new(L, gcm_tag_bytes);
    if (!d.run(bytes_of(key), bytes_of(iv), bytes_of(header), bytes_of(text), bytes_at(out),
               bytes_at(tag))) {
        error(L, "%s: AES-GCM computation failed", d.name);
        lerror(L, "%s", d.aborted);
    }
    out->len = text.len;
    tag->len = gcm_tag_bytes;
    if (expected && !same_tag(*expected, bytes_at(tag))) {
        kor::kit::wipe_zero(out->val, static_cast<size_t>(out->max));
        out->len = 0;
        error(L, "%s: the ciphertext does not match the expected tag", d.name);
        lerror(L, "%s", d.aborted);
    }
    return 2;
}

int aes_ctr_process(lua_State *L) {
    const octet_view key = o_view(o_arg(L, 1));
    const octet_view data = o_view(o_arg(L, 2));
    const octet_view iv = o_view(o_arg(L, 3));
    if (key.len != 16 && key.len != 32) {
        error(L, "AES.ctr_process accepts only keys of 16 or 32 bytes, this is %u",
              static_cast<unsigned>(key.len));
        lerror(L, "%s", "AES-CTR process aborted");
    }
    if (iv.len < kMinIvBytes) {
        error(L, "AES.ctr_process accepts an iv of 12 bytes minimum, this is %u",
              static_cast<unsigned>(iv.len));
        lerror(L, "%s", "AES-CTR process aborted");
    }
    // The counter block is the first 16 bytes of the iv; a shorter iv is followed by zeros.
    // Every block of the data is transformed, the counter growing by one per block.
    uint8_t counter[aes_block_bytes] = {};
    std::memcpy(counter, iv.val, std::min<size_t>(iv.len, aes_block_bytes));
    octet *out = o_new(L, data.len + 1);
    bool done =
        kor::kit::openssl_aes_ctr_xor(bytes_of(key), counter, bytes_of(data), bytes_at(out));
    kor::kit::wipe_zero(counter, sizeof counter);
    if (!done) {
        error(L, "%s: AES computation failed", "AES.ctr_process");
        lerror(L, "%s", "AES-CTR process aborted");
    }
    out->len = data.len;
    return 1;
}

}  // namespace

int aes_gcm_encrypt(lua_State *L) {
    return gcm_transform(L, kEncrypt);
}

int aes_gcm_decrypt(lua_State *L) {
    if (lua_isnoneornil(L, 5)) return gcm_transform(L, kDecrypt);
    const octet_view expected = o_view(o_arg(L, 5));
    return gcm_transform(L, kDecrypt, &expected);
}

int luaopen_aes(lua_State *L) {
    static const luaL_Reg class_functions[] = {
        {"gcm_encrypt", aes_gcm_encrypt},
        {"gcm_decrypt", aes_gcm_decrypt},
        {"ctr_process", aes_ctr_process},
        {"ctr", aes_ctr_process},
        {nullptr, nullptr},
    };
    static const luaL_Reg methods[] = {{nullptr, nullptr}};
    kor_add_class(L, "aes", class_functions, methods);
    return 1;
}
