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

#include "kit/big384.h"
#include "kit/g1.h"
#include "kit/g2.h"
#include "kit/pairing.h"
#include "kit/scalar.h"
#include "kit/secp256k1.h"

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
    kit::secp_context_destroy(ctx);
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
    group_scalars();
    big_modular();
    keys_and_signatures();
    std::printf("ct_check: %s, checksum %016llx\n",
                RUNNING_ON_VALGRIND ? "under valgrind" : "without valgrind",
                static_cast<unsigned long long>(checksum));
    return 0;
}
