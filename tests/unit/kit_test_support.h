// Helpers shared by the crypto kit's tests: a seeded generator that names its seed on failure,
// hexadecimal conversion, and bridges between kit field elements and GMP integers.
#pragma once

#include <gmp.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "kit/fp.h"

namespace kor::kit::test {

// A fixed-seed generator; SCOPED_TRACE(rng.trace()) puts the seed into every failure message.
class SeededRng {
   public:
    explicit SeededRng(uint64_t seed) : seed_(seed), engine_(seed) {}
    uint64_t next() { return engine_(); }
    std::string trace() const { return "random seed " + std::to_string(seed_); }
    template <size_t L>
    void fill(uint8_t (&out)[L]) {
        for (auto &b : out) b = static_cast<uint8_t>(engine_());
    }

   private:
    uint64_t seed_;
    std::mt19937_64 engine_;
};

inline std::vector<uint8_t> from_hex(const std::string &hex) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    return out;
}

inline std::string to_hex(const uint8_t *data, size_t len) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < len; ++i) {
        out.push_back(digits[data[i] >> 4]);
        out.push_back(digits[data[i] & 15]);
    }
    return out;
}

// The base field prime p of the curve table.
inline constexpr char kPrimeHex[] =
    "5565569564ab6eb5a06dadc41fea9284a0ad462cf365a511ac31b801696124f47a8c3f298a64852bda371d6485aab0"
    "ab";

// The bytes with p added to the 48-byte big-endian coordinate at offset (a coordinate below p,
// so the sum still fits), or with p written in its place: non-canonical forms of one value.
inline std::vector<uint8_t> plus_p(std::vector<uint8_t> bytes, size_t offset) {
    const std::vector<uint8_t> p = from_hex(kPrimeHex);
    unsigned carry = 0;
    for (size_t i = p.size(); i-- > 0;) {
        unsigned sum = bytes[offset + i] + p[i] + carry;
        bytes[offset + i] = static_cast<uint8_t>(sum);
        carry = sum >> 8;
    }
    return bytes;
}

inline std::vector<uint8_t> with_p(std::vector<uint8_t> bytes, size_t offset) {
    const std::vector<uint8_t> p = from_hex(kPrimeHex);
    std::copy(p.begin(), p.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset));
    return bytes;
}

// An owning GMP integer.
class Mpz {
   public:
    Mpz() { mpz_init(v_); }
    explicit Mpz(const char *hex) { mpz_init_set_str(v_, hex, 16); }
    Mpz(const Mpz &o) { mpz_init_set(v_, o.v_); }
    Mpz &operator=(const Mpz &o) {
        mpz_set(v_, o.v_);
        return *this;
    }
    ~Mpz() { mpz_clear(v_); }
    mpz_ptr get() { return v_; }
    mpz_srcptr get() const { return v_; }
    bool operator==(const Mpz &o) const { return mpz_cmp(v_, o.v_) == 0; }
    std::string hex() const {
        std::vector<char> buf(mpz_sizeinbase(v_, 16) + 2);
        mpz_get_str(buf.data(), 16, v_);
        return buf.data();
    }

   private:
    mpz_t v_;
};

template <size_t L>
Mpz mpz_of_limbs(const std::array<uint64_t, L> &limbs) {
    Mpz m;
    mpz_import(m.get(), L, -1, sizeof(uint64_t), 0, 0, limbs.data());
    return m;
}

// Canonical limbs of an integer below 2^(64·L).
template <size_t L>
std::array<uint64_t, L> limbs_of_mpz(const Mpz &m) {
    std::array<uint64_t, L> limbs{};
    size_t count = 0;
    mpz_export(limbs.data(), &count, -1, sizeof(uint64_t), 0, 0, m.get());
    return limbs;
}

// a^e by square-and-multiply over the bits of e, for a field with its one, square and product:
// the reference that the kit's powers are checked against.
template <typename F, typename One, typename Sqr, typename Mul>
F pow_mpz(const F &a, const Mpz &e, One one, Sqr sqr, Mul mul) {
    F r = one();
    for (size_t bit = mpz_sizeinbase(e.get(), 2); bit-- > 0;) {
        r = sqr(r);
        if (mpz_tstbit(e.get(), bit)) r = mul(r, a);
    }
    return r;
}

inline Mpz mpz_of_fp(const Fp &a) {
    return mpz_of_limbs(fp_to_limbs(a));
}

inline Fp fp_of_mpz(const Mpz &m) {
    return fp_from_limbs(limbs_of_mpz<6>(m));
}

inline Mpz prime_p() {
    return Mpz(table::kP);
}

// A uniformly random field element, built from random bytes reduced modulo p.
inline Fp random_fp(SeededRng &rng) {
    uint8_t bytes[kFpBytes];
    rng.fill(bytes);
    return fp_from_bytes_reduce(bytes);
}

}  // namespace kor::kit::test
