// The BIG class through whole runs: its operations on random operands against GMP, its random
// draws against the generator's stream, its collector's wiping and its hand-over of k * P.
#include <gmp.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "classes/big.h"
#include "host/config.h"
#include "host/context.h"
#include "host/log.h"
#include "host/memory.h"
#include "host/random.h"
#include "korrin.h"
#include "lauxlib.h"
#include "lua.h"
#include "runtime/library.h"

namespace {

constexpr uint64_t kSeed = 0x626967636c617373;  // fixed; every randomized failure names it
// Settings persist in the process: every run starts from the same ones.
const std::string RESET = "debug=0,memmanager=sys,memwipe=0,print=mutt,color=0,";

struct run_result {
    int status;
    std::string out, err;
};

// Runs a script in one call of the C entry point with conf appended to RESET, whose trailing comma
// lets the two join directly. The key and data arguments are null, so a script gets its operands
// from its own text.
run_result run_lua(const std::string &script, const std::string &conf = "") {
    // One MiB each, filled with NULs. The largest script here prints 1680 result lines, and a
    // value line takes at most 2 + 192 + 1 characters, about 330 KB in total.
    std::string out(1 << 20, '\0'), err(1 << 20, '\0');
    const int status = korrin_exec_tobuf(script.c_str(), (RESET + conf).c_str(), nullptr, nullptr,
                                         out.data(), out.size(), err.data(), err.size());
    // Going through c_str() cuts each buffer at its first NUL, so the unused tail of the megabyte
    // does not end up in the result.
    return {status, out.c_str(), err.c_str()};
}

std::vector<std::string> lines_of(const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // getline gives no extra empty entry for a final newline: "a\nb\n" yields two lines, so the
    // number of lines equals the number of prints and can be compared with the number of cases.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// ---- GMP ----

class Mpz {
   public:
    // Each constructor initialises v_ and the destructor clears it, so an Mpz owns its limbs and
    // copies are deep. Declaring the copy operations leaves the class without move operations:
    // returning or storing an Mpz by value may copy, but two objects do not share limbs.
    Mpz() { mpz_init(v_); }
    explicit Mpz(unsigned long n) { mpz_init_set_ui(v_, n); }
    explicit Mpz(const std::string &hex) { mpz_init_set_str(v_, hex.c_str(), 16); }
    Mpz(const Mpz &o) { mpz_init_set(v_, o.v_); }
    Mpz &operator=(const Mpz &o) {
        // mpz_set needs an initialised target, which the constructors guarantee, and assigning a
        // value to itself is harmless.
        mpz_set(v_, o.v_);
        return *this;
    }
    ~Mpz() { mpz_clear(v_); }
    mpz_ptr get() { return v_; }
    mpz_srcptr get() const { return v_; }
    bool operator==(const Mpz &o) const { return mpz_cmp(v_, o.v_) == 0; }
    bool operator<(const Mpz &o) const { return mpz_cmp(v_, o.v_) < 0; }
    // mpz_sizeinbase gives 1 for zero, hence the separate case. The random-draw test and
    // lua_literal rely on the exact bit length, which base 2 provides.
    unsigned bits() const { return mpz_sgn(v_) == 0 ? 0 : mpz_sizeinbase(v_, 2); }
    std::string hex() const {
        // Two characters beyond the digits, for a possible minus sign and the terminating NUL that
        // mpz_get_str writes.
        std::vector<char> text(mpz_sizeinbase(v_, 16) + 2);
        mpz_get_str(text.data(), 16, v_);
        return text.data();
    }

   private:
    mpz_t v_;
};

Mpz power_of_two(unsigned n) {
    Mpz v;
    mpz_setbit(v.get(), n);
    return v;
}

// Big-endian hex of exactly `bytes` bytes.
std::string padded_hex(const Mpz &v, size_t bytes) {
    // v must fit in the given bytes, or the count of zeros wraps round as an unsigned number. For
    // example 0x1ff in 3 bytes becomes "0001ff", and zero in 1 byte becomes "00".
    std::string digits = v.hex();
    return std::string(2 * bytes - digits.size(), '0') + digits;
}

// The modulus the oracles expect when a script names none: mul, sub of two singles, and
// B.random(). It is 257 bits long, while kPrime has 383 bits; both fit a single of 384.
const Mpz kOrder("1002001800C00B809C04401C81698B381DE05F095A120D3973B2099EBFEBC0001");
const Mpz kPrime(
    "5565569564AB6EB5A06DADC41FEA9284A0AD462CF365A511AC31B801696124F47A8C3F298A64852BDA371D6485"
    "AAB0AB");

// ---- Operands ----

// A value and the size the script gives it: singles are imported from at most 48 bytes,
// doubles from 96.
struct operand {
    Mpz value;
    bool is_double = false;
};

std::string lua_literal(const operand &x) {
    // A double is padded to 96 bytes however small its value, because the length of the import
    // decides the size class: the number 5 as a double and as a single are different operands for
    // sub.
    if (x.is_double) return "big('" + padded_hex(x.value, 96) + "')";
    // A single takes the fewest whole bytes: 9 bits give 2 bytes. The max with 1 makes zero the
    // one byte "00" instead of an empty string. The text calls the helper big, which every script
    // using these literals must define first.
    return "big('" + padded_hex(x.value, (std::max(x.value.bits(), 1u) + 7) / 8) + "')";
}

// Draws operands from one seeded engine, so the whole sequence depends on the seed and on the
// order of the calls. Adding, removing or reordering a draw changes every case after it.
class operand_source {
   public:
    explicit operand_source(uint64_t seed) : engine_(seed) {}

    unsigned below(unsigned n) { return static_cast<unsigned>(engine_() % n); }

    // Below 2^bits, with all-ones and zero among the draws.
    Mpz value_of_bits(unsigned bits) {
        // One draw in sixteen gives zero and one gives 2^bits - 1, the edges where carries and
        // borrows run through the whole number; uniform draws would almost never hit them at large
        // widths.
        const unsigned shape = below(16);
        if (shape == 0 || bits == 0) return Mpz();
        if (shape == 1) {
            Mpz v = power_of_two(bits);
            mpz_sub_ui(v.get(), v.get(), 1);
            return v;
        }
        Mpz v;
        // Appends 64 random bits a turn and may overshoot: 100 bits take two turns and make 128
        // bits, which the reduction after the loop cuts back to the low 100.
        for (unsigned i = 0; i < bits; i += 64) {
            mpz_mul_2exp(v.get(), v.get(), 64);
            mpz_add_ui(v.get(), v.get(), static_cast<unsigned long>(engine_()));
        }
        mpz_fdiv_r_2exp(v.get(), v.get(), bits);
        return v;
    }

    // 385 as the bound makes 384 bits reachable, the full width of a single; in the same way
    // wide() reaches 768 with 769.
    operand single() { return {value_of_bits(below(385)), false}; }
    operand wide() { return {value_of_bits(below(769)), true}; }
    operand any() { return below(2) ? wide() : single(); }

    // Group order, field prime, primes, odd and even values, small ones, powers of two.
    operand modulus() {
        Mpz m;
        switch (below(9)) {
            case 0:
                m = kOrder;
                break;
            case 1:
                m = kPrime;
                break;
            case 2:
                // The start value is below 2^383, and there is a prime between n and 2n, so the
                // prime found stays below 2^384 and still fits a single.
                mpz_nextprime(m.get(), value_of_bits(2 + below(382)).get());
                break;
            case 3:
                m = value_of_bits(1 + below(384));
                mpz_setbit(m.get(), 0);
                break;
            case 4:
                m = value_of_bits(1 + below(64));
                break;
            case 5:
                // From 2^0 to 2^383. This brings in the moduli 1 and 2, which inverse_of treats
                // apart, and large even ones that the inversions and jacobi must refuse.
                m = power_of_two(below(384));
                break;
            case 6:
                m = Mpz(1 + below(3));
                break;
            default:
                m = value_of_bits(1 + below(384));
                break;
        }
        // value_of_bits may return zero, and GMP aborts on division by zero, so a zero modulus is
        // replaced before any oracle can divide by it.
        if (mpz_sgn(m.get()) == 0) m = Mpz(7);
        return {m, false};
    }

    operand field_prime_mostly() {
        // Seven draws in eight take the one modulus monty accepts. The rest are forced odd, 1024
        // becoming 1025 for example, and mostly exercise its refusal; modulus() may still return
        // kPrime here, so the oracle compares the value itself.
        if (below(8) != 0) return {kPrime, false};
        operand m = modulus();
        mpz_setbit(m.value.get(), 0);
        return m;
    }

   private:
    std::mt19937_64 engine_;
};

// ---- What each operation should give ----

struct expected {
    // kind tells which of the other fields counts: number for value, small for integer, message
    // for failure. The rest keep their defaults and are not compared.
    enum { value, integer, failure } kind;
    Mpz number;
    long small = 0;
    std::string message;
};

expected value_of(const Mpz &v) {
    return {expected::value, v, 0, ""};
}
expected failure_of(const std::string &message) {
    return {expected::failure, Mpz(), 0, message};
}

Mpz mod_of(const Mpz &a, const Mpz &m) {
    Mpz r;
    // Floor division leaves a remainder in [0, m) for a positive m; m must not be zero.
    mpz_fdiv_r(r.get(), a.get(), m.get());
    return r;
}

// (a - b) mod m for a >= b, else m - ((b - a) mod m): m itself when b - a is a multiple of m.
Mpz subtracted(const Mpz &a, const Mpz &b, const Mpz &m) {
    Mpz diff;
    // With m = 7: 10 - 3 gives 0, but 3 - 10 gives 7 - 0 = 7, the modulus itself. The class's
    // answer is compared exactly, so simplifying this to an ordinary modular subtraction would
    // make such cases fail.
    if (!(a < b)) {
        mpz_sub(diff.get(), a.get(), b.get());
        return mod_of(diff, m);
    }
    mpz_sub(diff.get(), b.get(), a.get());
    Mpz out;
    mpz_sub(out.get(), m.get(), mod_of(diff, m).get());
    return out;
}

// The inverse of a modulo m, or the refusal of op.
expected inverse_of(const Mpz &a, const Mpz &m, const std::string &op) {
    // The order of the checks matters: an even modulus other than 2 is refused even when a is
    // invertible or not, before the inverse is tried. Modulo 7 the inverse of 3 is 5; modulo 9 the
    // value 6 shares the factor 3 and is refused.
    if (mpz_even_p(m.get()) && !(m == Mpz(2)))
        return failure_of("even modulus not supported in " + op);
    // Modulo 1 every value is congruent to 0, so 0 is the expected inverse and no operand is
    // refused.
    if (m == Mpz(1)) return value_of(Mpz());
    Mpz inv;
    if (mpz_invert(inv.get(), a.get(), m.get()) == 0)
        return failure_of("value not invertible in " + op);
    return value_of(inv);
}

using oracle = std::function<expected(const std::vector<operand> &)>;
using maker = std::function<operand(operand_source &)>;

// name is the function looked up in the Lua module. The makers run from left to right, and the
// operands they give go in that same order to the script and to answer.
struct operation {
    const char *name;
    std::vector<maker> operands;
    oracle answer;
};

std::vector<operation> operations() {
    // S draws a single, A a single or a double, D a double, M a nonzero modulus and P mostly the
    // field prime. The lists below thus also state which sizes each operation is tested with.
    const maker S = [](operand_source &s) { return s.single(); };
    const maker A = [](operand_source &s) { return s.any(); };
    const maker D = [](operand_source &s) { return s.wide(); };
    const maker M = [](operand_source &s) { return s.modulus(); };
    const maker P = [](operand_source &s) { return s.field_prime_mostly(); };
    return {
        {"add",
         {A, A},
         [](const auto &x) {
             Mpz sum;
             mpz_add(sum.get(), x[0].value.get(), x[1].value.get());
             // The sum is not reduced: two full doubles may need 769 bits, one more than a double
             // holds, and that must be an error instead of a wrapped value.
             if (!(sum < power_of_two(768))) return failure_of("addition overflow");
             return value_of(sum);
         }},
        {"sub",
         {A, A},
         [](const auto &x) {
             // The size class picks the rule, not the value. For two singles 3 - 5 is kOrder - 2;
             // if either one is a double, the subtraction is plain and the same values are
             // refused.
             if (!x[0].is_double && !x[1].is_double)
                 return value_of(subtracted(x[0].value, x[1].value, kOrder));
             if (x[0].value < x[1].value)
                 return failure_of("Subtraction error: arg1 smaller than arg2");
             Mpz diff;
             mpz_sub(diff.get(), x[0].value.get(), x[1].value.get());
             return value_of(diff);
         }},
        {"mul",
         {S, S},
         [](const auto &x) {
             Mpz product;
             mpz_mul(product.get(), x[0].value.get(), x[1].value.get());
             return value_of(mod_of(product, kOrder));
         }},
        {"mod", {A, M}, [](const auto &x) { return value_of(mod_of(x[0].value, x[1].value)); }},
        {"div",
         {A, M},
         [](const auto &x) {
             Mpz q;
             mpz_fdiv_q(q.get(), x[0].value.get(), x[1].value.get());
             // A double divided by a small modulus can exceed 384 bits: (2^768 - 1) / 3 still has
             // 767 bits, so the expected answer is the error.
             if (!(q < power_of_two(384)))
                 return failure_of("quotient does not fit a single big in div");
             return value_of(q);
         }},
        {"sqr",
         {S},
         [](const auto &x) {
             Mpz square;
             mpz_mul(square.get(), x[0].value.get(), x[0].value.get());
             // Unlike mul, the square is not reduced by the order. A 384-bit operand gives up to
             // 768 bits, the full width of a double.
             return value_of(square);
         }},
        {"modmul",
         {S, S, M},
         [](const auto &x) {
             Mpz product;
             mpz_mul(product.get(), x[0].value.get(), x[1].value.get());
             return value_of(mod_of(product, x[2].value));
         }},
        {"moddiv",
         {S, S, M},
         [](const auto &x) {
             expected inv = inverse_of(x[1].value, x[2].value, "moddiv");
             // A refused inverse is the answer of the whole division, even when the dividend is
             // zero; its message already names moddiv.
             if (inv.kind == expected::failure) return inv;
             Mpz product;
             mpz_mul(product.get(), x[0].value.get(), inv.number.get());
             return value_of(mod_of(product, x[2].value));
         }},
        {"modsqr",
         {S, M},
         [](const auto &x) {
             Mpz square;
             mpz_mul(square.get(), x[0].value.get(), x[0].value.get());
             return value_of(mod_of(square, x[1].value));
         }},
        {"modneg",
         {S, M},
         [](const auto &x) {
             Mpz out;
             // A multiple of the modulus gives the modulus and not 0: 14 modulo 7 is expected as 7
             // - 0 = 7.
             mpz_sub(out.get(), x[1].value.get(), mod_of(x[0].value, x[1].value).get());
             return value_of(out);
         }},
        {"modsub",
         {A, A, M},
         [](const auto &x) { return value_of(subtracted(x[0].value, x[1].value, x[2].value)); }},
        {"modinv",
         {S, M},
         [](const auto &x) { return inverse_of(x[0].value, x[1].value, "modinv"); }},
        {"jacobi",
         {S, M},
         [](const auto &x) {
             if (mpz_even_p(x[1].value.get()))
                 return failure_of("even modulus not supported in jacobi");
             return expected{expected::integer, Mpz(),
                             mpz_jacobi(x[0].value.get(), x[1].value.get()), ""};
         }},
        {"monty",
         {D, P},
         [](const auto &x) {
             if (!(x[1].value == kPrime))
                 return failure_of("modulus does not match the montgomery constant in monty");
             Mpz radix_inverse;
             // Expects Montgomery reduction with radix 2^(14 * 29) = 2^406, that is x * 2^-406 mod
             // kPrime. The inverse exists because kPrime is odd.
             mpz_invert(radix_inverse.get(), power_of_two(14 * 29).get(), kPrime.get());
             Mpz product;
             mpz_mul(product.get(), x[0].value.get(), radix_inverse.get());
             return value_of(mod_of(product, kPrime));
         }},
    };
}

// One script line per case: "v <hex>", "i <integer>" or "e <message>".
const char *kCrossCheckPrelude = R"(
local B = require'big'
local O = require'octet'
local function big(h) return B.new(O.from_hex(h)) end
local function show(ok, v)
    if not ok then return 'e ' .. tostring(v) end
    if math.type(v) == 'integer' then return 'i ' .. v end
    return 'v ' .. v:hex()
end
local function case(op, ...) print(show(pcall(B[op], ...))) end
)";

// op points into the vector of operations, which must outlive the cases and must not be resized
// while they are in use.
struct generated_case {
    const operation *op;
    std::vector<operand> args;
};

// Works out the expected answer only now, from the stored operands, and compares it with the line
// the script printed. A failed ASSERT leaves this function alone, so the caller goes on to the
// next case.
void check_line(const generated_case &c, const std::string &line) {
    const expected want = c.op->answer(c.args);
    ASSERT_GE(line.size(), 2u);
    const std::string body = line.substr(2);
    switch (want.kind) {
        case expected::failure:
            ASSERT_EQ('e', line[0]) << line;
            // A substring match, since a Lua error may carry a position or other text around the
            // message.
            EXPECT_NE(std::string::npos, body.find(want.message)) << line;
            return;
        case expected::integer:
            ASSERT_EQ("i " + std::to_string(want.small), line);
            return;
        case expected::value:
            ASSERT_EQ('v', line[0]) << line;
            // Both sides pass through Mpz, so letter case and leading zeros do not matter here;
            // the two checks that follow look at the padding.
            EXPECT_EQ(want.number.hex(), Mpz(body).hex());
            // The export drops leading zero bytes and keeps one for zero.
            EXPECT_TRUE(body == "00" || body.compare(0, 2, "00") != 0) << body;
            EXPECT_EQ(0u, body.size() % 2) << body;
    }
}

// Puts 120 rounds of 14 operations into one script, 1680 calls with one output line each, and
// matches line i with case i. The script's pcall turns a refusal into a line of its own, so an
// expected error does not stop the run.
TEST(BigClass, OperationsOnRandomOperandsMatchGmp) {
    SCOPED_TRACE("random seed " + std::to_string(kSeed));
    operand_source source(kSeed);
    const std::vector<operation> ops = operations();
    std::vector<generated_case> cases;
    std::string script = kCrossCheckPrelude;
    for (int round = 0; round < 120; round++) {
        for (const operation &op : ops) {
            generated_case c{&op, {}};
            std::string call = std::string("case('") + op.name + "'";
            for (const maker &make : op.operands) {
                c.args.push_back(make(source));
                call += ", " + lua_literal(c.args.back());
            }
            script += call + ")\n";
            cases.push_back(c);
        }
    }
    script += "exitcode(0)\n";
    const run_result run = run_lua(script);
    ASSERT_EQ(0, run.status) << run.err.substr(0, 2000);
    const std::vector<std::string> lines = lines_of(run.out);
    // Must hold before the loop: one missing or extra line would shift the pairing, and the loop
    // indexes lines by case number.
    ASSERT_EQ(cases.size(), lines.size());
    for (size_t i = 0; i < cases.size(); i++) {
        SCOPED_TRACE(std::string(cases[i].op->name) + ", case " + std::to_string(i));
        check_line(cases[i], lines[i]);
    }
}

// ---- Random draws ----

std::string seed_conf() {
    std::string conf = "rngseed=hex:";
    // 64 bytes, two digits each, as 128 hex digits: byte 1 is 37, or "25", and byte 7 is 259 %
    // 256, or "03". Both runs of the test below use this seed, so they start on the same stream.
    for (int i = 0; i < 64; i++)
        conf += padded_hex(Mpz(static_cast<unsigned long>(i * 37 % 256)), 1);
    return conf;
}

// A random value below m takes 2 * bits(m) bits from the stream, one byte per eight bits, in
// stream order, and reduces them: the same bytes drawn as an OCTET give the same value, and the
// generator is left exactly after them.
TEST(BigClass, RandomValuesReduceTheNextBytesOfTheStream) {
    const std::vector<Mpz> moduli = {kOrder, Mpz("ffffffffffffffffffffffff"), Mpz(1000), Mpz(1),
                                     kPrime};
    std::string octets = "local O = require'octet'\n";
    std::string bigs =
        "local O = require'octet'\nlocal B = require'big'\n"
        "local function big(h) return B.new(O.from_hex(h)) end\n"
        "print(B.random():hex())\n";
    for (size_t i = 0; i < moduli.size(); i++) {
        // Bytes needed for 2 * bits, rounded up: 65, 24, 3, 1 and 96 for the five moduli. The
        // draws must come in the same order in both scripts, or the streams part.
        octets += "print(O.random(" + std::to_string((2 * moduli[i].bits() + 7) / 8) + "):hex())\n";
        // The default modulus is already covered by B.random() at the head of the script. The
        // others alternate between B.modrand for odd i and B.new(0, m) for even i, so both ways of
        // drawing are checked.
        if (i == 0) continue;
        const std::string m = lua_literal({moduli[i], false});
        bigs +=
            i % 2 ? "print(B.modrand(" + m + "):hex())\n" : "print(B.new(0, " + m + "):hex())\n";
    }
    octets += "print(O.random(8):hex())\nexitcode(0)\n";
    bigs += "print(O.random(8):hex())\nexitcode(0)\n";

    const run_result drawn = run_lua(octets, seed_conf());
    const run_result reduced = run_lua(bigs, seed_conf());
    ASSERT_EQ(0, drawn.status) << drawn.err;
    ASSERT_EQ(0, reduced.status) << reduced.err;
    const std::vector<std::string> bytes = lines_of(drawn.out);
    const std::vector<std::string> values = lines_of(reduced.out);
    ASSERT_EQ(moduli.size() + 1, bytes.size());
    ASSERT_EQ(moduli.size() + 1, values.size());
    for (size_t i = 0; i < moduli.size(); i++) {
        SCOPED_TRACE("modulus " + moduli[i].hex());
        Mpz draw(bytes[i]);
        // Drops the surplus high bits of the first byte. For 1000, with 10 bits, 3 bytes are drawn
        // and the low 20 bits kept: fabcde becomes abcde, 703710, which reduces to 710.
        mpz_fdiv_r_2exp(draw.get(), draw.get(), 2 * moduli[i].bits());
        EXPECT_EQ(mod_of(draw, moduli[i]).hex(), Mpz(values[i]).hex());
    }
    // The last line of each script is a further 8-byte draw; it differs if the BIG draws took a
    // byte too many or too few.
    EXPECT_EQ(bytes.back(), values.back()) << "the stream goes on after the drawn bytes";
}

// ---- The collector ----

// Collected with wiping on: the single value leaves the runtime random table's bytes from
// byte 44 on in its limbs, the double value zeros, and each logs the debug line. The limbs live
// in the object's userdata, which a finalised object keeps until the next collection.
TEST(BigClass, CollectorWipesValuesBeforeReleasingThem) {
    kor_context *ctx = kor_init((RESET + "memwipe=1").c_str(), nullptr, nullptr);
    ASSERT_NE(nullptr, ctx);
    lua_State *L = ctx->lua;
    big *single = big_new(L);
    auto *single_limbs = reinterpret_cast<uint8_t *>(big_init(L, single));
    // A nonzero pattern in each value makes the wiping visible; limbs that were left alone would
    // still show a5 or 5a.
    std::memset(single_limbs, 0xa5, sizeof(kor::kit::big384));
    big *wide = big_new(L);
    auto *wide_limbs = reinterpret_cast<uint8_t *>(dbig_init(L, wide));
    std::memset(wide_limbs, 0x5a, sizeof(kor::kit::dbig384));
    // Takes the two values off the stack, so that nothing there keeps them alive and the full
    // collection below can finalise them.
    lua_pop(L, 2);
    // The level is raised just round the collection, so the captured text holds the collector's
    // lines and not those of the set-up.
    set_debug(3);
    testing::internal::CaptureStderr();
    lua_gc(L, LUA_GCCOLLECT, 0);
    const std::string log = testing::internal::GetCapturedStderr();
    set_debug(0);

    // Reads memory of finalised objects, which stays valid until another collection. No Lua call
    // may come between the collection and these checks. The 48 bytes are the whole single value.
    EXPECT_EQ(0, std::memcmp(single_limbs, runtime_random256 + 44, 48));
    EXPECT_EQ(std::string(96, '\0'), std::string(reinterpret_cast<char *>(wide_limbs), 96));
    EXPECT_EQ(nullptr, single->val);
    EXPECT_EQ(nullptr, wide->dval);
    size_t lines = 0;
    for (size_t at = log.find("[D]    big wipe\n"); at != std::string::npos;
         at = log.find("[D]    big wipe\n", at + 1))
        lines++;
    EXPECT_EQ(2u, lines) << log;
    kor_teardown(ctx);
    // The settings outlive the context, so the wiping switched on for this test is switched off
    // again for whatever runs next in the process.
    SETTINGS.memwipe = 0;
    set_debug(1);
}

// ---- k * P ----

int fake_point_mul(lua_State *L) {
    const bool point_first = luaL_testudata(L, 1, "korrin.ecp") != nullptr;
    const bool scalar_second = luaL_testudata(L, 2, BIG_TYPE_NAME) != nullptr;
    lua_pushstring(L, point_first && scalar_second ? "point times scalar" : "wrong operands");
    return 1;
}

// Runs `script` with a stand-in for the point class whose metatable holds `functions`; returns
// the result's text or the error.
std::string multiply_with_point_class(const luaL_Reg *functions, const char *script) {
    kor_context *ctx = kor_init(RESET.c_str(), nullptr, nullptr);
    if (!ctx) return "no context";
    lua_State *L = ctx->lua;
    // The previous registry entry, or nil, stays at the bottom of the stack until the end. Each
    // step between must leave the stack balanced, since the last setfield restores whatever is on
    // top.
    lua_getfield(L, LUA_REGISTRYINDEX, "korrin.ecp");  // the real class, if it was opened
    lua_newtable(L);
    luaL_setfuncs(L, functions, 0);
    lua_setfield(L, LUA_REGISTRYINDEX, "korrin.ecp");
    lua_newuserdata(L, 1);
    luaL_setmetatable(L, "korrin.ecp");
    luaL_loadstring(L, script);
    // Moves the loaded chunk below the userdata, as lua_pcall expects the function under its
    // arguments; the script then receives the point as its "...".
    lua_insert(L, -2);
    std::string result = lua_pcall(L, 1, 1, 0) == LUA_OK ? "" : "error: ";
    // Copies the text while the value is still on the stack, since Lua may free the string once it
    // is popped. A result that is neither string nor number becomes "?".
    result += lua_tostring(L, -1) ? lua_tostring(L, -1) : "?";
    lua_pop(L, 1);
    lua_setfield(L, LUA_REGISTRYINDEX, "korrin.ecp");
    kor_teardown(ctx);
    return result;
}

// Lua asks the left operand for __mul first, so scalar * P enters the BIG class, which has to pass
// it on. The cases cover a point class offering mul, one offering just __mul, and one offering
// neither.
TEST(BigClass, ScalarTimesPointIsHandedToThePointClass) {
    const luaL_Reg by_name[] = {{"mul", fake_point_mul}, {nullptr, nullptr}};
    const luaL_Reg by_operator[] = {{"__mul", fake_point_mul}, {nullptr, nullptr}};
    const luaL_Reg none[] = {{nullptr, nullptr}};
    const char *operator_form = "local P = ...; return require'big'.new(7) * P";
    const char *function_form = "local P = ...; return require'big'.mul(require'big'.new(7), P)";
    // sqr gives a double even for 7, whose square 49 is small, so the multiplication is refused
    // although the point class offers mul.
    const char *double_scalar = "local P = ...; return require'big'.sqr(require'big'.new(7)) * P";
    struct point_case {
        const luaL_Reg *functions;
        const char *script;
        const char *result;
    } cases[] = {
        {by_name, operator_form, "point times scalar"},
        {by_name, function_form, "point times scalar"},
        {by_operator, operator_form, "point times scalar"},
        {none, operator_form, "ECP multiplication not available"},
        {by_name, double_scalar, "cannot multiply double BIG numbers with ECP point, need modulo"},
    };
    for (const point_case &c : cases) {
        SCOPED_TRACE(c.script);
        const std::string result = multiply_with_point_class(c.functions, c.script);
        EXPECT_NE(std::string::npos, result.find(c.result)) << result;
    }
}

}  // namespace
