// G1 batch conversion to affine form: every point of an array, with the point at infinity in any
// position and inputs of any Z, gives the coordinates and bytes of its own separate conversion.
#include <gtest/gtest.h>

#include <vector>

#include "kit/g1.h"
#include "kit/g1_batch.h"
#include "kit_test_support.h"

namespace kor::kit {
namespace {

using test::SeededRng;

constexpr uint64_t kSeed = 0x67315f6261746368ULL;

// A multiple of the generator with a random Z.
G1 random_point(SeededRng &rng) {
    G1 p = g1_mul(g1_generator(), big384{{rng.next(), rng.next(), rng.next(), 0, 0, 0}});
    Fp z = test::random_fp(rng);
    Fp z2 = fp_sqr(z);
    return G1{fp_mul(p.x, z2), fp_mul(p.y, fp_mul(z2, z)), fp_mul(p.z, z)};
}

void expect_same_as_separate(const std::vector<G1> &input) {
    std::vector<G1> batch = input;
    std::vector<Fp> scratch(input.size());
    g1_batch_affine_vartime(batch.data(), batch.size(), scratch.data());
    for (size_t i = 0; i < input.size(); ++i) {
        SCOPED_TRACE(i);
        const G1 one = g1_affine(input[i]);
        EXPECT_EQ(fp_eq(batch[i].x, one.x) & fp_eq(batch[i].y, one.y) & fp_eq(batch[i].z, one.z),
                  1u);
        uint8_t batch_bytes[kG1CompressedBytes], own_bytes[kG1CompressedBytes];
        const size_t len = g1_affine_to_bytes(batch_bytes, batch[i]);
        ASSERT_EQ(len, g1_to_bytes(own_bytes, input[i]));
        EXPECT_EQ(test::to_hex(batch_bytes, len), test::to_hex(own_bytes, len));
    }
}

TEST(KitG1Batch, EveryPointAsItsOwnConversion) {
    SeededRng rng(kSeed);
    SCOPED_TRACE(rng.trace());
    const G1 inf = g1_infinity();
    std::vector<G1> points;
    for (int i = 0; i < 9; ++i) points.push_back(random_point(rng));
    expect_same_as_separate(points);
    const std::vector<std::vector<G1>> cases = {
        {},
        {points[0]},
        {inf},
        {inf, inf},
        {inf, points[1], points[2]},
        {points[3], inf, points[4]},
        {points[5], points[6], inf},
        {points[7], points[7], g1_neg(points[7])},
    };
    for (const auto &c : cases) expect_same_as_separate(c);
}

// Successive multiples, the table that counting a decrypted total builds.
TEST(KitG1Batch, RunOfMultiples) {
    std::vector<G1> multiples;
    G1 p = g1_generator();
    G1 sum = g1_infinity();
    for (int n = 1; n <= 64; ++n) {
        sum = g1_add(sum, p);
        multiples.push_back(sum);
    }
    expect_same_as_separate(multiples);
}

}  // namespace
}  // namespace kor::kit
