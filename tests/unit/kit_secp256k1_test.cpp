// The libsecp256k1 adapter against published multiples of the generator and against OpenSSL's
// own, independent secp256k1 arithmetic (public keys, Diffie-Hellman, ECDSA in both directions).
#include <gtest/gtest.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/obj_mac.h>
#include <openssl/param_build.h>

#include <cstring>
#include <string>
#include <vector>

#include "kit/secp256k1.h"
#include "kit_test_support.h"

namespace kor::kit {
namespace {

using test::from_hex;
using test::SeededRng;
using test::to_hex;
using buffer = std::vector<uint8_t>;

// Checks the secp256k1 adapter by computing the same keys, shared secrets and signatures in
// OpenSSL, or taking them from fixed values, and comparing the two sides. The SecpKit fixture
// builds an adapter context for each test and holds an Oracle, which wraps an OpenSSL group.
// TestRandom supplies the adapter's randomness callback from a seeded stream, with queued draws
// served first. Scalars and digests pass between the sides as big-endian byte buffers and points
// as SEC 1 encodings, so results compare as hex strings.
const char kOrderHex[] = "fffffffffffffffffffffffffffffffebaaedce6af48a03bbfd25e8cd0364141";
const char kGx[] = "79be667ef9dcbbac55a06295ce870b07029bfcdb2dce28d959f2815b16f81798";
const char kGy[] = "483ada7726a3c4655da4fbfc0e1108a8fd17b448a68554199c47d08ffb10d4b8";
// Negating a point keeps x and replaces y by p - y. The low 16 bits show it: fc2f from kPrimeHex
// minus d4b8 from kGy is 2777.
const char kMinusGy[] = "b7c52588d95c3b9aa25b0403f1eef75702e84bb7597aabe663b82f6f04ef2777";
// The prime of secp256k1's coordinate field. The test support namespace has a constant of the same
// name for another prime; the using-declarations above don't import that one, so the two don't
// clash.
const char kPrimeHex[] = "fffffffffffffffffffffffffffffffffffffffffffffffffffffffefffffc2f";

std::string hex(const buffer &b) {
    return to_hex(b.data(), b.size());
}

// A test source of randomness: a fixed seed, or a queue of chosen draws first.
struct TestRandom {
    SeededRng rng;
    // Served front first, one entry per call of fill, whatever length that call asks for.
    std::vector<buffer> queued;

    explicit TestRandom(uint64_t seed) : rng(seed) {}
    // Static, so that it can be passed as a plain function pointer; self carries the TestRandom
    // that source() put there.
    static void fill(void *self, uint8_t *out, size_t n) {
        auto *t = static_cast<TestRandom *>(self);
        if (!t->queued.empty()) {
            buffer next = t->queued.front();
            t->queued.erase(t->queued.begin());
            // Makes the copy below stay within the entry: a shorter one gets zero bytes at its
            // end, a longer one loses its tail. The seeded generator isn't advanced by a queued
            // draw.
            next.resize(n);
            std::memcpy(out, next.data(), n);
            return;
        }
        // Each byte takes one whole generator output and keeps its low 8 bits, so the seed and the
        // order of calls fix all the later values.
        for (size_t i = 0; i < n; i++) out[i] = static_cast<uint8_t>(t->rng.next());
    }
    // The returned source points at this object, which must stay in place and alive while the
    // adapter may still draw from it.
    secp_random source() { return {fill, this}; }
};

struct Bn {
    // Allocated before either constructor body runs and owned by this object; copying is deleted
    // because two owners would free the same number twice.
    BIGNUM *v = BN_new();
    Bn() = default;
    explicit Bn(const buffer &be) { BN_bin2bn(be.data(), static_cast<int>(be.size()), v); }
    Bn(const Bn &) = delete;
    ~Bn() { BN_free(v); }
    buffer bytes32() const {
        buffer out(32);
        // Pads on the left with zeros, so 1 becomes 31 zero bytes and then 01. The value must be
        // below 2^256 to fit.
        BN_bn2binpad(v, out.data(), 32);
        return out;
    }
};

// OpenSSL's secp256k1: EC_POINT arithmetic and EVP ECDSA, none of it from libsecp256k1.
class Oracle {
   public:
    Oracle() : group_(EC_GROUP_new_by_curve_name(NID_secp256k1)), bn_(BN_CTX_new()) {}
    ~Oracle() {
        EC_GROUP_free(group_);
        BN_CTX_free(bn_);
    }

    buffer public_of(const buffer &secret) const {
        Bn d(secret);
        EC_POINT *p = EC_POINT_new(group_);
        // The scalar in the third argument multiplies the group's own generator, giving d G; the
        // two nulls mean that no other point is added.
        EXPECT_EQ(EC_POINT_mul(group_, p, d.v, nullptr, nullptr, bn_), 1);
        buffer out = encode(p);
        EC_POINT_free(p);
        return out;
    }

    buffer shared_x(const buffer &secret, const buffer &pub) const {
        Bn d(secret), x, y;
        // The point must be a valid encoding here, because decode returns null for one that
        // OpenSSL rejects.
        EC_POINT *w = decode(pub), *p = EC_POINT_new(group_);
        // With a null generator scalar this is d times the decoded point alone.
        EXPECT_EQ(EC_POINT_mul(group_, p, nullptr, w, d.v, bn_), 1);
        EXPECT_EQ(EC_POINT_get_affine_coordinates(group_, p, x.v, y.v, bn_), 1);
        EC_POINT_free(w);
        EC_POINT_free(p);
        return x.bytes32();
    }

    bool valid(const buffer &pub) const {
        EC_POINT *p = decode(pub);
        bool ok = p != nullptr;
        // Freeing a null point does nothing, so the rejected case needs no branch.
        EC_POINT_free(p);
        return ok;
    }

    // X(k G) mod n.
    buffer r_of_nonce(const buffer &k) const {
        // The public key of the secret 1 is G itself, so the shared x of k and G is X(k G). That x
        // is below p, which is larger than n, so it still has to be reduced.
        Bn x(shared_x(k, public_of(from_hex("01")))), r;
        EXPECT_EQ(BN_nnmod(r.v, x.v, order(), bn_), 1);
        return r.bytes32();
    }

    // s k = e + d r (mod n), for s or n - s.
    bool signs_with_nonce(const buffer &d, const buffer &e, const buffer &k, const buffer &r,
                          const buffer &s) const {
        Bn bd(d), be(e), bk(k), br(r), bs(s), lhs, rhs, neg;
        BN_mod_mul(lhs.v, bs.v, bk.v, order(), bn_);
        BN_mod_mul(rhs.v, bd.v, br.v, order(), bn_);
        // The modular addition also reduces e, so a digest at or above n is handled like its
        // remainder.
        BN_mod_add(rhs.v, rhs.v, be.v, order(), bn_);
        // Computes -(s k) mod n, which equals (n - s) k. A signer that replaced s by n - s to get
        // the lower half therefore matches through this value.
        BN_mod_sub(neg.v, order(), lhs.v, order(), bn_);
        return BN_cmp(lhs.v, rhs.v) == 0 || BN_cmp(neg.v, rhs.v) == 0;
    }

    bool verify(const buffer &pub, const buffer &e, const buffer &r, const buffer &s) const {
        EVP_PKEY *key = public_key(pub);
        ECDSA_SIG *sig = ECDSA_SIG_new();
        // The signature takes ownership of both numbers, so freeing sig frees them too. Both
        // buffers must hold 32 bytes, as the lengths are fixed here.
        ECDSA_SIG_set0(sig, BN_bin2bn(r.data(), 32, nullptr), BN_bin2bn(s.data(), 32, nullptr));
        unsigned char *der = nullptr;
        // A null der pointer makes OpenSSL allocate the output, which is why it is released with
        // OPENSSL_free.
        int der_len = i2d_ECDSA_SIG(sig, &der);
        EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new(key, nullptr);
        // No hash is configured, so e is taken as the finished digest and isn't hashed again.
        // Comparing with 1 turns both a mismatch (0) and an error (negative) into false.
        bool ok = EVP_PKEY_verify_init(ctx) == 1 &&
                  EVP_PKEY_verify(ctx, der, der_len, e.data(), e.size()) == 1;
        EVP_PKEY_CTX_free(ctx);
        OPENSSL_free(der);
        ECDSA_SIG_free(sig);
        EVP_PKEY_free(key);
        return ok;
    }

    // OpenSSL's signature of the digest e (its own nonce; s may be either half).
    void sign(const buffer &d, const buffer &e, buffer &r, buffer &s) const {
        EVP_PKEY *key = private_key(d);
        EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new(key, nullptr);
        // Large enough for the longest DER form: two integers of 33 bytes with 2-byte headers make
        // 70, and the sequence header brings that to 72.
        unsigned char der[80];
        size_t der_len = sizeof der;
        EXPECT_EQ(EVP_PKEY_sign_init(ctx), 1);
        // On entry der_len is the room in der, on return the length actually written, which the
        // parser below relies on.
        EXPECT_EQ(EVP_PKEY_sign(ctx, der, &der_len, e.data(), e.size()), 1);
        const unsigned char *p = der;
        ECDSA_SIG *sig = d2i_ECDSA_SIG(nullptr, &p, static_cast<long>(der_len));
        // Sizes the outputs before the padded writes, so callers may pass empty buffers.
        r.assign(32, 0);
        s.assign(32, 0);
        BN_bn2binpad(ECDSA_SIG_get0_r(sig), r.data(), 32);
        BN_bn2binpad(ECDSA_SIG_get0_s(sig), s.data(), 32);
        ECDSA_SIG_free(sig);
        EVP_PKEY_CTX_free(ctx);
        EVP_PKEY_free(key);
    }

    // Borrowed from group_: callers must not free it or keep it longer than the Oracle.
    const BIGNUM *order() const { return EC_GROUP_get0_order(group_); }

   private:
    buffer encode(const EC_POINT *p) const {
        // One prefix byte 04 and two 32-byte coordinates.
        buffer out(65);
        EXPECT_EQ(EC_POINT_point2oct(group_, p, POINT_CONVERSION_UNCOMPRESSED, out.data(),
                                     out.size(), bn_),
                  65u);
        return out;
    }

    // The caller owns the returned point. Null means that OpenSSL refused the bytes, for example
    // because they name no point on the curve.
    EC_POINT *decode(const buffer &pub) const {
        EC_POINT *p = EC_POINT_new(group_);
        if (EC_POINT_oct2point(group_, p, pub.data(), pub.size(), bn_) == 1) return p;
        EC_POINT_free(p);
        return nullptr;
    }

    // Builds a key pair when secret is given and a public key alone when it is null. The caller
    // owns the result.
    EVP_PKEY *from_params(const buffer &pub, const buffer *secret) const {
        OSSL_PARAM_BLD *bld = OSSL_PARAM_BLD_new();
        OSSL_PARAM_BLD_push_utf8_string(bld, OSSL_PKEY_PARAM_GROUP_NAME, "secp256k1", 0);
        OSSL_PARAM_BLD_push_octet_string(bld, OSSL_PKEY_PARAM_PUB_KEY, pub.data(), pub.size());
        // Declared outside the condition because the builder keeps a pointer to the number until
        // OSSL_PARAM_BLD_to_param runs; a number local to the branch would already be freed by
        // then.
        Bn d(secret ? *secret : buffer{});
        if (secret) OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_PRIV_KEY, d.v);
        OSSL_PARAM *params = OSSL_PARAM_BLD_to_param(bld);
        EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr);
        EVP_PKEY *key = nullptr;
        EXPECT_EQ(EVP_PKEY_fromdata_init(ctx), 1);
        EXPECT_EQ(
            EVP_PKEY_fromdata(ctx, &key, secret ? EVP_PKEY_KEYPAIR : EVP_PKEY_PUBLIC_KEY, params),
            1);
        EVP_PKEY_CTX_free(ctx);
        OSSL_PARAM_free(params);
        OSSL_PARAM_BLD_free(bld);
        return key;
    }

    EVP_PKEY *public_key(const buffer &pub) const { return from_params(pub, nullptr); }
    // Derives the public point from d first, since the imported key pair carries both halves.
    EVP_PKEY *private_key(const buffer &d) const { return from_params(public_of(d), &d); }

    EC_GROUP *group_;
    BN_CTX *bn_;
};

// A context in deliberately misaligned memory: the adapter must place it itself.
class SecpKit : public ::testing::Test {
   protected:
    void SetUp() override {
        // The extra byte leaves the full secp_context_memory() bytes available after the start is
        // moved by one.
        memory_.resize(secp_context_memory() + 1);
        ctx_ = secp_context_create(memory_.data() + 1);
        // A fatal failure here keeps the test body from running with a null context.
        ASSERT_NE(ctx_, nullptr);
    }
    void TearDown() override { secp_context_destroy(ctx_); }

    // Advances the given source, so the order of calls within a test decides which secrets it
    // gets.
    buffer random_secret(TestRandom &random) {
        buffer d(32);
        EXPECT_TRUE(secp_secret_generate(d.data(), random.source()));
        return d;
    }

    // The adapter's own derivation, unlike the Oracle method of the same name; tests compare the
    // two.
    buffer public_of(const buffer &d) {
        buffer pub(secp_public_bytes);
        EXPECT_TRUE(secp_public_from_secret(ctx_, d.data(), pub.data()));
        return pub;
    }

    // Backs the context, so it must not be resized or released until TearDown has destroyed ctx_.
    buffer memory_;
    secp256k1_context *ctx_ = nullptr;
    Oracle oracle_;
};

// Left-pads to 64 digits: "01" gets 62 zeros in front. The input may have at most 64 digits, or
// the subtraction wraps around.
std::string pad32(const std::string &h) {
    return std::string(64 - h.size(), '0') + h;
}

buffer random_bytes(SeededRng &rng, size_t n) {
    buffer b(n);
    for (auto &x : b) x = static_cast<uint8_t>(rng.next());
    return b;
}

TEST_F(SecpKit, ScalarReductionModuloTheOrder) {
    // The values sit on both sides of n. As n is above 2^255, a 32-byte value needs n subtracted
    // at most once: for all ones the low 16 bits become ffff - 4141 = bebe.
    const struct {
        const char *in, *out;
    } cases[] = {
        {"00", "00"},
        {"01", "01"},
        {"fffffffffffffffffffffffffffffffebaaedce6af48a03bbfd25e8cd0364140",
         "fffffffffffffffffffffffffffffffebaaedce6af48a03bbfd25e8cd0364140"},
        {kOrderHex, "00"},
        {"fffffffffffffffffffffffffffffffebaaedce6af48a03bbfd25e8cd0364142", "01"},
        {"ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff",
         "014551231950b75fc4402da1732fc9bebe"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.in);
        buffer v = from_hex(pad32(c.in));
        // Input and output are the same buffer here, which checks reduction in place; the random
        // loop below uses separate ones.
        secp_scalar_reduce(v.data(), v.data());
        EXPECT_EQ(hex(v), pad32(c.out));
    }
    SeededRng rng(0x5ca1);
    SCOPED_TRACE(rng.trace());
    BN_CTX *bn = BN_CTX_new();
    for (int i = 0; i < 200; i++) {
        buffer v = random_bytes(rng, 32), out(32);
        if (i % 2) v[0] = 0xff;  // half of them at or above n
        secp_scalar_reduce(out.data(), v.data());
        Bn in(v), expected;
        BN_nnmod(expected.v, in.v, oracle_.order(), bn);
        EXPECT_EQ(hex(out), hex(expected.bytes32()));
    }
    BN_CTX_free(bn);
}

// 1G, 2G, 3G and (n - 1)G = -G, from the published generator and its small multiples.
TEST_F(SecpKit, PublicKeysOfSmallSecretsArePublishedMultiples) {
    const struct {
        const char *d, *x, *y;
    } cases[] = {
        {"01", kGx, kGy},
        {"02", "c6047f9441ed7d6d3045406e95c07cd85c778e4b8cef3ca7abac09b95c709ee5",
         "1ae168fea63dc339a3c58419466ceaeef7f632653266d0e1236431a950cfe52a"},
        {"03", "f9308a019258c31049344f85f89d5229b531c845836f99b08601f113bce036f9",
         "388f7b0f632de8140fe337e62a37f3566500a99934c2231b6cb9fd7584b8e672"},
        {"fffffffffffffffffffffffffffffffebaaedce6af48a03bbfd25e8cd0364140", kGx, kMinusGy},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.d);
        EXPECT_EQ(hex(public_of(from_hex(pad32(c.d)))), std::string("04") + c.x + c.y);
    }
}

TEST_F(SecpKit, SecretsOutsideTheGroupAreRefused) {
    buffer pub(secp_public_bytes);
    // A secret must lie in [1, n), so these are the value just below the range, the first one
    // above it and the largest 32-byte value.
    for (const char *d :
         {"00", kOrderHex, "ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff"}) {
        SCOPED_TRACE(d);
        const buffer secret = from_hex(pad32(d));
        EXPECT_FALSE(secp_secret_valid(secret.data()));
        EXPECT_FALSE(secp_public_from_secret(ctx_, secret.data(), pub.data()));
    }
}

TEST_F(SecpKit, KeysAndSharedSecretsAgreeWithOpenSSL) {
    TestRandom random(0xecd4);
    SCOPED_TRACE(random.rng.trace());
    for (int i = 0; i < 20; i++) {
        const buffer a = random_secret(random), b = random_secret(random);
        const buffer pub_a = public_of(a), pub_b = public_of(b);
        EXPECT_EQ(hex(pub_a), hex(oracle_.public_of(a)));
        buffer x_ab(32), x_ba(32), x_compressed(32);
        ASSERT_TRUE(secp_shared_x(ctx_, a.data(), pub_b.data(), pub_b.size(), x_ab.data()));
        // Both directions must reach the same point, since a (b G) = b (a G).
        ASSERT_TRUE(secp_shared_x(ctx_, b.data(), pub_a.data(), pub_a.size(), x_ba.data()));
        buffer compressed_b(pub_b.begin(), pub_b.begin() + 33);
        // The prefix is 02 for an even y and 03 for an odd one. Byte 64 is the last byte of y, so
        // its low bit is the parity: a y ending in b8 gives 02.
        compressed_b[0] = static_cast<uint8_t>(2 + (pub_b[64] & 1));
        ASSERT_TRUE(secp_shared_x(ctx_, a.data(), compressed_b.data(), 33, x_compressed.data()));
        EXPECT_EQ(hex(x_ab), hex(oracle_.shared_x(a, pub_b)));
        EXPECT_EQ(hex(x_ab), hex(x_ba));
        EXPECT_EQ(hex(x_ab), hex(x_compressed));
    }
}

TEST_F(SecpKit, PublicKeyValidation) {
    const std::string g = std::string(kGx) + kGy;
    std::string gy_changed = g;
    // Turns the final b8 of y into b9. For a given x only y and p - y lie on the curve, so this
    // pair is no point.
    gy_changed.back() = '9';
    // The rows vary prefix, length and coordinates separately. Since y of G is even, the 06 row
    // has a matching parity and must be refused for its form alone. The last row passes a length
    // of 0, for which data() may be null.
    const struct {
        std::string key;
        bool valid;
    } cases[] = {
        {"04" + g, true},
        {"02" + std::string(kGx), true},
        {"03" + std::string(kGx), true},  // -G
        {"04" + gy_changed, false},
        {"06" + g, false},  // hybrid forms are not SEC 1 keys here
        {"07" + g, false},
        {g, false},
        {"04" + g + "00", false},
        {"04" + std::string(kGx), false},
        {"02" + g, false},
        {"02" + std::string(kPrimeHex), false},  // x not below p
        {"00", false},
        {"", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key);
        const buffer key = from_hex(c.key);
        EXPECT_EQ(secp_public_valid(key.data(), key.size()), c.valid);
    }
    // Compressed keys with random x: about half have a point; OpenSSL decides independently.
    SeededRng rng(0x0c0);
    SCOPED_TRACE(rng.trace());
    for (int i = 0; i < 100; i++) {
        buffer key = random_bytes(rng, 33);
        // Forces the prefix to 02 or 03, so the outcome depends on whether x has a point, not on
        // the form of the key.
        key[0] = static_cast<uint8_t>(2 + (key[0] & 1));
        EXPECT_EQ(secp_public_valid(key.data(), key.size()), oracle_.valid(key)) << hex(key);
    }
}

TEST_F(SecpKit, SignaturesVerifyUnderOpenSSL) {
    TestRandom random(0x516e);
    SCOPED_TRACE(random.rng.trace());
    for (int i = 0; i < 20; i++) {
        const buffer d = random_secret(random), pub = public_of(d);
        buffer e(32), r(32), s(32);
        // Takes the digest from the same seeded stream as the keys, so the one traced seed
        // reproduces the whole case.
        TestRandom::fill(&random, e.data(), 32);
        // A null nonce argument leaves the adapter to make its own nonce with the help of the
        // random source.
        ASSERT_TRUE(
            secp_sign(ctx_, d.data(), e.data(), nullptr, random.source(), r.data(), s.data()));
        EXPECT_TRUE(oracle_.verify(pub, e, r, s));
        EXPECT_TRUE(secp_verify(pub.data(), pub.size(), e.data(), r.data(), s.data()));
    }
}

// With a given nonce k: r = X(kG) mod n and s k = e + d r (mod n), the same on every call and
// whatever the blinding.
TEST_F(SecpKit, GivenNonceDeterminesTheSignature) {
    TestRandom random(0x4b);
    SCOPED_TRACE(random.rng.trace());
    for (int i = 0; i < 10; i++) {
        // A nonce has the same range as a secret, [1, n), so the secret generator serves for k as
        // well.
        const buffer d = random_secret(random), k = random_secret(random);
        buffer e(32), r(32), s(32), r2(32), s2(32);
        TestRandom::fill(&random, e.data(), 32);
        ASSERT_TRUE(
            secp_sign(ctx_, d.data(), e.data(), k.data(), random.source(), r.data(), s.data()));
        // Blinding again between the two calls changes the context's internal state, so equal
        // signatures show that it doesn't leak into the result.
        ASSERT_TRUE(secp_context_blind(ctx_, random.source()));
        ASSERT_TRUE(
            secp_sign(ctx_, d.data(), e.data(), k.data(), random.source(), r2.data(), s2.data()));
        EXPECT_EQ(hex(r), hex(oracle_.r_of_nonce(k)));
        EXPECT_TRUE(oracle_.signs_with_nonce(d, e, k, r, s));
        EXPECT_EQ(hex(r) + hex(s), hex(r2) + hex(s2));
    }
    buffer e(32, 7), r(32), s(32);
    // A zero nonce has no inverse modulo n and k G would be the point at infinity, so signing has
    // to report failure.
    const buffer zero(32, 0), d = random_secret(random);
    EXPECT_FALSE(
        secp_sign(ctx_, d.data(), e.data(), zero.data(), random.source(), r.data(), s.data()));
}

// OpenSSL's signatures carry either half of s: only the lower half verifies, since anyone can
// turn (r, s) into (r, n - s); nothing else verifies either.
TEST_F(SecpKit, VerifyAcceptsTheLowerSOnly) {
    TestRandom random(0x7e51);
    SCOPED_TRACE(random.rng.trace());
    const buffer n = from_hex(kOrderHex), zero(32, 0);
    for (int i = 0; i < 10; i++) {
        const buffer d = random_secret(random), pub = public_of(d);
        const buffer other_pub = public_of(random_secret(random));
        buffer e(32), r, s;
        TestRandom::fill(&random, e.data(), 32);
        oracle_.sign(d, e, r, s);
        Bn bs(s), neg;
        BN_sub(neg.v, oracle_.order(), bs.v);
        const buffer s_neg = neg.bytes32();
        // Both strings have 64 lowercase digits, so text order is numeric order. The two can't be
        // equal, because n is odd.
        const bool lower = hex(s) < hex(s_neg);
        const buffer &low = lower ? s : s_neg, &high = lower ? s_neg : s;
        buffer other_e = e, r_plus = r;
        other_e[31] ^= 1;
        r_plus[31] ^= 1;
        // The members are references, so the buffers above must outlive the table. Each row after
        // the first changes one input of the valid one; r and s must lie in [1, n), which rules
        // out both 0 and n.
        const struct {
            const char *name;
            const buffer &key, &digest, &r, &s;
            bool valid;
        } cases[] = {
            {"lower s", pub, e, r, low, true},
            {"upper s", pub, e, r, high, false},
            {"other digest", pub, other_e, r, low, false},
            {"other key", other_pub, e, r, low, false},
            {"other r", pub, e, r_plus, low, false},
            {"r zero", pub, e, zero, low, false},
            {"s zero", pub, e, r, zero, false},
            {"r = n", pub, e, n, low, false},
            {"s = n", pub, e, r, n, false},
        };
        for (const auto &c : cases) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(
                secp_verify(c.key.data(), c.key.size(), c.digest.data(), c.r.data(), c.s.data()),
                c.valid);
        }
    }
}

// Draws outside [1, n) are thrown away and drawn again; a source that never gives a usable
// secret makes generation fail.
TEST_F(SecpKit, RandomDrawsOutOfRangeAreRetried) {
    TestRandom random(0xd4a);
    const buffer all_ones(32, 0xff), zero(32, 0), n = from_hex(kOrderHex);
    const buffer good = from_hex(pad32("1234"));
    // Three unusable draws come before the good one, so getting exactly 1234 back shows that the
    // draws were taken in order and the bad ones skipped.
    random.queued = {all_ones, zero, n, good};
    buffer d(32);
    ASSERT_TRUE(secp_secret_generate(d.data(), random.source()));
    EXPECT_EQ(hex(d), hex(good));
    // Generation must give up within 200 draws. Past that the queue would be empty and the seeded
    // generator would start to supply usable values.
    random.queued.assign(200, all_ones);
    EXPECT_FALSE(secp_secret_generate(d.data(), random.source()));
}

buffer hmac_sha256(const buffer &key, const buffer &data) {
    buffer out(32);
    unsigned int len = 32;
    EXPECT_NE(HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), data.data(), data.size(),
                   out.data(), &len),
              nullptr);
    return out;
}

buffer joined(std::initializer_list<buffer> parts) {
    buffer out;
    for (const auto &p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// RFC 6979's nonce for the secret d and the digest e (below n here), with 32 bytes of additional
// data, by its HMAC-SHA256 generator written out from the RFC (sections 3.2 and 3.6).
buffer rfc6979_nonce(const buffer &d, const buffer &e, const buffer &extra, const buffer &n) {
    buffer v(32, 0x01), k(32, 0x00);
    const buffer seed = joined({d, e, extra});
    // The inner {0x00} is a buffer of one zero byte, not an empty one. It and the 0x01 below keep
    // the inputs of the two keying rounds distinct.
    k = hmac_sha256(k, joined({v, {0x00}, seed}));
    v = hmac_sha256(k, v);
    k = hmac_sha256(k, joined({v, {0x01}, seed}));
    v = hmac_sha256(k, v);
    for (;;) {
        v = hmac_sha256(k, v);
        // Accepts a candidate in [1, n); equal-length hex strings compare as numbers. Otherwise k
        // and v are updated first, so that the next pass yields a new candidate.
        if (v != buffer(32, 0) && hex(v) < hex(n)) return v;
        k = hmac_sha256(k, joined({v, {0x00}}));
        v = hmac_sha256(k, v);
    }
}

// A drawn nonce is RFC 6979's with the drawn bytes as additional data: a source that repeats
// (a fixed seed) gives the same signature for the same key and digest, and another r for
// another digest or key, so two signatures never share a nonce that would give the key away.
TEST_F(SecpKit, DrawnNonceIsDerivedFromKeyDigestAndDraw) {
    TestRandom random(0x6979);
    SCOPED_TRACE(random.rng.trace());
    const buffer n = from_hex(kOrderHex);
    for (int i = 0; i < 10; i++) {
        const buffer d = random_secret(random), d2 = random_secret(random);
        // Read straight from the generator, so that the same bytes can be queued for the adapter
        // and given to the reference.
        const buffer draw = random_bytes(random.rng, 32);
        buffer e = random_bytes(random.rng, 32);
        // n begins with ff, so a first byte of at most 7f is enough to put e below it.
        e[0] &= 0x7f;  // below n, so the digest is its own reduction
        buffer e2 = e;
        e2[31] ^= 1;
        struct signed_with {
            // Written with parentheses because buffer{32} would be a single byte of value 32.
            buffer r = buffer(32), s = buffer(32);
        } a, b, c, again;
        auto sign = [&](const buffer &key, const buffer &digest, signed_with &out) {
            // Resets the queue for each call, so all four signatures see the same draw; the check
            // after signing confirms that it was consumed.
            random.queued = {draw};
            ASSERT_TRUE(secp_sign(ctx_, key.data(), digest.data(), nullptr, random.source(),
                                  out.r.data(), out.s.data()));
            EXPECT_TRUE(random.queued.empty());
        };
        sign(d, e, a);
        sign(d, e, again);
        sign(d, e2, b);
        sign(d2, e, c);
        EXPECT_EQ(hex(a.r) + hex(a.s), hex(again.r) + hex(again.s));
        // r depends on the nonce alone, so different r values prove that the nonces differed.
        EXPECT_NE(hex(a.r), hex(b.r));
        EXPECT_NE(hex(a.r), hex(c.r));
        const buffer k = rfc6979_nonce(d, e, draw, n);
        EXPECT_EQ(hex(a.r), hex(oracle_.r_of_nonce(k)));
        EXPECT_TRUE(oracle_.signs_with_nonce(d, e, k, a.r, a.s));
    }
}

}  // namespace
}  // namespace kor::kit
