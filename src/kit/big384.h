// 384-bit unsigned integer arithmetic of the crypto kit.
//
// A single value (big384) holds six 64-bit limbs, a double value (dbig384) twelve; limb 0 is the
// least significant. Both are plain aggregates: `big384 x{}` is zero and copying is assignment.
//
// Conventions for every function below:
// - Outputs come first. An output may be the same object as an input (aliasing is allowed).
// - Nothing throws and nothing allocates. Functions that can fail return big384_status and leave
//   their outputs zero on failure (never a partial result); `[[nodiscard]]` makes callers look.
// - Modular functions take a big384_modulus, which is built once per modulus by
// big384_modulus::create
//   (that refuses zero). A default-constructed big384_modulus is empty and every function refuses
//   it with big384_status::zero_modulus, so a modulus that was never set can never be divided by.
//
// Constant time: no branch, memory index or loop bound depends on the value of a data operand,
// except in the functions whose name ends in _vartime, which must only see public data. Time may
// depend on the modulus (moduli are public: the group order, the field prime, or a value a
// script passed in) and on shift counts and byte lengths. Results that say only whether an
// operation failed (not_invertible, quotient_overflow, too_long) are branched on at the very
// end, which reveals nothing beyond the failure itself.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kor::kit {

inline constexpr std::size_t big384_limbs = 6;
inline constexpr std::size_t dbig384_limbs = 12;
inline constexpr std::size_t big384_bytes = 48;
inline constexpr std::size_t dbig384_bytes = 96;

struct big384 {
    std::uint64_t limb[big384_limbs];
};

struct dbig384 {
    std::uint64_t limb[dbig384_limbs];
};

enum class big384_status {
    ok = 0,
    null_argument,            // a null pointer with a non-zero length
    too_long,                 // bytes do not fit the value, or the value does not fit the bytes
    bad_length,               // a byte count other than the one the operation needs
    zero_modulus,             // modulus zero, or a big384_modulus that was never created
    even_modulus,             // the operation needs an odd modulus
    not_invertible,           // gcd(a, m) != 1
    quotient_overflow,        // the quotient of a double value does not fit a single value
    bad_montgomery_constant,  // the constant is not -m^-1 mod 2^64
};

// Short fixed English text for a status, e.g. "zero modulus".
const char *big384_status_text(big384_status status);

// ---- Values, bytes, comparison ----

void big384_set_u64(big384 &out, std::uint64_t value);
bool big384_is_zero(const big384 &a);
bool big384_is_zero(const dbig384 &a);
// Copies a into the low half of out; the high half becomes zero.
void big384_widen(dbig384 &out, const big384 &a);

// Reads len big-endian bytes (first byte most significant): at most 48 for a single value, 96 for
// a double value, else too_long. len 0 gives zero; in may be null only when len is 0.
[[nodiscard]] big384_status big384_from_bytes(big384 &out, const std::uint8_t *in, std::size_t len);
[[nodiscard]] big384_status big384_from_bytes(dbig384 &out, const std::uint8_t *in,
                                              std::size_t len);
// Writes exactly len big-endian bytes, padding with leading zeros (len 48 or 96 always fits).
// too_long, and out untouched, when the value needs more than len bytes.
[[nodiscard]] big384_status big384_to_bytes(const big384 &a, std::uint8_t *out, std::size_t len);
[[nodiscard]] big384_status big384_to_bytes(const dbig384 &a, std::uint8_t *out, std::size_t len);

// -1, 0 or 1 as a < b, a == b, a > b.
int big384_compare_vartime(const big384 &a, const big384 &b);
int big384_compare_vartime(const dbig384 &a, const dbig384 &b);
int big384_compare(const big384 &a, const big384 &b);
int big384_compare(const dbig384 &a, const dbig384 &b);

// Number of significant bits: 0 for zero, 384 for 2^384 - 1.
unsigned big384_nbits(const big384 &a);
unsigned big384_nbits(const dbig384 &a);

// ---- Integer arithmetic ----

// out = (a + b) mod 2^384 (or 2^768); returns the carry, 0 or 1. A caller that must not lose the
// carry of two singles widens both and adds the double values instead.
std::uint64_t big384_add(big384 &out, const big384 &a, const big384 &b);
std::uint64_t big384_add(dbig384 &out, const dbig384 &a, const dbig384 &b);
// out = (a - b) mod 2^384 (or 2^768); returns the borrow: 1 exactly when a < b.
std::uint64_t big384_sub(big384 &out, const big384 &a, const big384 &b);
std::uint64_t big384_sub(dbig384 &out, const dbig384 &a, const dbig384 &b);
// a = (a + n) mod 2^384; returns the carry.
std::uint64_t big384_inc(big384 &a, std::uint64_t n);
// Full products: a·b and a², never reduced.
void big384_mul(dbig384 &out, const big384 &a, const big384 &b);
void big384_sqr(dbig384 &out, const big384 &a);
// Logical shifts by n bits (n public); bits shifted past either end are lost, n >= the width
// gives zero.
void big384_shl(big384 &out, const big384 &a, unsigned n);
void big384_shr(big384 &out, const big384 &a, unsigned n);
void big384_shl(dbig384 &out, const dbig384 &a, unsigned n);
void big384_shr(dbig384 &out, const dbig384 &a, unsigned n);

// ---- Moduli ----

// A positive modulus with its precomputed reduction constant. Build it with create; copy freely.
class big384_modulus {
   public:
    big384_modulus() = default;  // empty: refused by every operation

    // Refuses zero with zero_modulus. Its time depends on m, which is public.
    [[nodiscard]] static big384_status create(big384_modulus &out, const big384 &m);

    bool empty() const { return bits_ == 0; }
    const big384 &value() const { return value_; }
    unsigned bits() const { return bits_; }
    bool is_odd() const { return (value_.limb[0] & 1) != 0; }
    // 1, 2, 4, ...: reduction is then a mask and division a shift.
    bool is_power_of_two() const { return power_of_two_; }
    // floor(2^768 / m), the Barrett constant; zero for a power of two, which needs none.
    const std::uint64_t *reciprocal() const { return reciprocal_; }

   private:
    big384 value_{};
    unsigned bits_ = 0;
    bool power_of_two_ = false;
    std::uint64_t reciprocal_[dbig384_limbs]{};
};

// ---- Reduction and division (m public) ----

// out = a mod m, in [0, m).
[[nodiscard]] big384_status big384_mod(big384 &out, const big384 &a, const big384_modulus &m);
[[nodiscard]] big384_status big384_mod(big384 &out, const dbig384 &a, const big384_modulus &m);
// q = floor(a / m). For a double a the quotient may need more than 384 bits (a large value by a
// small modulus): that gives quotient_overflow, never a truncated quotient.
[[nodiscard]] big384_status big384_div(big384 &q, const big384 &a, const big384_modulus &m);
[[nodiscard]] big384_status big384_div(big384 &q, const dbig384 &a, const big384_modulus &m);

// ---- Modular arithmetic (m public). Operands need not be reduced. ----

// out = a·b mod m, out = a² mod m.
[[nodiscard]] big384_status big384_modmul(big384 &out, const big384 &a, const big384 &b,
                                          const big384_modulus &m);
[[nodiscard]] big384_status big384_modsqr(big384 &out, const big384 &a, const big384_modulus &m);
// out = m - (a mod m), in [1, m]: big384_modneg(0) is m itself, not 0.
[[nodiscard]] big384_status big384_modneg(big384 &out, const big384 &a, const big384_modulus &m);
// out = (a - b) mod m for a >= b, in [0, m); for a < b, out = m - ((b - a) mod m), in [1, m]
// (m itself when b - a is a multiple of m). The comparison is made without a branch.
[[nodiscard]] big384_status big384_modsub(big384 &out, const big384 &a, const big384 &b,
                                          const big384_modulus &m);
[[nodiscard]] big384_status big384_modsub(big384 &out, const dbig384 &a, const dbig384 &b,
                                          const big384_modulus &m);
// out = a^-1 mod m for any odd m (prime or not; m = 1 gives 0) and for m = 2, by the kit's one
// inverse (safegcd.h), a binary gcd with a fixed number of steps. Other even moduli give
// even_modulus;
// a with gcd(a, m) != 1 (including a ≡ 0) gives not_invertible.
[[nodiscard]] big384_status big384_modinv(big384 &out, const big384 &a, const big384_modulus &m);
// out = a·b^-1 mod m; the moduli and failures of modinv.
[[nodiscard]] big384_status big384_moddiv(big384 &out, const big384 &a, const big384 &b,
                                          const big384_modulus &m);

// Jacobi symbol (a / m) in out: -1, 0 or 1, for odd m (even_modulus otherwise).
[[nodiscard]] big384_status big384_jacobi_vartime(int &out, const big384 &a,
                                                  const big384_modulus &m);

// Montgomery reduction with R = 2^384: out = a·R^-1 mod m, fully reduced, for any double a and
// odd m. mconst must be -m^-1 mod 2^64 (bad_montgomery_constant otherwise); for the field prime
// it is big384_prime_mconst below.
[[nodiscard]] big384_status big384_monty(big384 &out, const dbig384 &a, const big384_modulus &m,
                                         std::uint64_t mconst);
// -m^-1 mod 2^64 for odd m (m public).
[[nodiscard]] big384_status big384_montgomery_constant(std::uint64_t &out, const big384_modulus &m);

// Uniform values below m from random bytes. The caller draws big384_random_bytes_needed(m) bytes
// (one byte per eight of the 2·bits(m) bits, rounded up) from its generator, in stream order;
// random_reduce reads them big-endian, keeps the low 2·bits(m) bits (clearing the excess top
// bits of the first byte) and reduces that double-length number modulo m. Any other byte count
// gives bad_length.
std::size_t big384_random_bytes_needed(const big384_modulus &m);
[[nodiscard]] big384_status big384_random_reduce(big384 &out, const std::uint8_t *bytes,
                                                 std::size_t len, const big384_modulus &m);

// ---- The pairing curve's constants ----

// Group order r = u^4 - u^2 + 1 (257 bits) for the curve parameter u = 0x10008000001001200.
inline constexpr big384 big384_order = {{0x3b2099ebfebc0001, 0xde05f095a120d397, 0xc04401c81698b381,
                                         0x002001800c00b809, 0x0000000000000001, 0}};
// Field prime p = (u - 1)^2 (u^4 - u^2 + 1) / 3 + u (383 bits).
inline constexpr big384 big384_prime = {{0xda371d6485aab0ab, 0x7a8c3f298a64852b, 0xac31b801696124f4,
                                         0xa0ad462cf365a511, 0xa06dadc41fea9284,
                                         0x5565569564ab6eb5}};
// -p^-1 mod 2^64: the Montgomery constant for the field prime with 64-bit limbs.
inline constexpr std::uint64_t big384_prime_mconst = 0x69bc0571073435fd;

// Moduli built from the constants above, ready for use.
const big384_modulus &big384_order_modulus();
const big384_modulus &big384_prime_modulus();

}  // namespace kor::kit
