#include "kit/fp2.h"

namespace kor::kit {

uint64_t fp2_is_square(const Fp2 &a) {
    return fp_is_square(fp2_norm(a));
}

namespace {

// The root of fp2_sqrt, with the square test and inverse supplied by the caller.
template <typename IsSquare, typename Inverse>
uint64_t sqrt_with(Fp2 &r, const Fp2 &s, IsSquare is_square, Inverse inverse) {
    Fp n;
    fp_sqrt(n, fp2_norm(s));
    Fp t = fp_half(fp_add(s.c0, n));
    Fp t_alt = fp_half(fp_sub(s.c0, n));
    fp_cmov(t, t_alt, is_square(t) ^ 1);
    Fp root_t;
    fp_sqrt(root_t, t);
    Fp im = fp_mul(s.c1, inverse(fp_dbl(root_t)));
    r = Fp2{root_t, im};
    return fp2_eq(fp2_sqr(r), s);
}

}  // namespace

uint64_t fp2_sqrt(Fp2 &r, const Fp2 &s) {
    return sqrt_with(r, s, fp_is_square, fp_inv);
}

uint64_t fp2_sqrt_vartime(Fp2 &r, const Fp2 &s) {
    return sqrt_with(r, s, fp_is_square_vartime, fp_inv_vartime);
}

}  // namespace kor::kit
