// BIG: the native class of 384-bit integers, its native interface and the class opener.
//
// Values are the kit's big384 (single) and dbig384 (double). Unless a script passes a modulus,
// modular operations work modulo the group order r. Everything that may see a secret scalar
// (the modular operations, reduction, division, comparison and the random draws) goes through
// the kit's constant-time functions; the branches taken here depend only on value sizes,
// moduli and failures.
#include "classes/big.h"

#include <cstring>

#include "classes/object.h"
#include "classes/octet.h"
#include "host/config.h"
#include "host/context.h"
#include "host/log.h"
#include "host/memory.h"
#include "host/random.h"
#include "host/sandbox.h"
#include "kit/codec.h"
#include "kit/declassify.h"
#include "kit/limb.h"
#include "kit/wipe.h"
#include "lauxlib.h"
#include "lua.h"

namespace {

using kor::kit::big384;
using kor::kit::big384_bytes;
using kor::kit::big384_modulus;
using kor::kit::big384_status;
using kor::kit::dbig384;
using kor::kit::dbig384_bytes;
using kor::kit::secret;

// Wiping a released single value starts at this byte of the runtime random table.
constexpr size_t kWipeOffset = 44;
constexpr char kPointTypeName[] = "korrin.ecp";
constexpr kor_class kBigClass = {BIG_TYPE_NAME, "big", luaopen_big, object_tag("BIG1")};

// ---- Objects and their limbs ----

// The limbs live in the userdata, behind the record: they last exactly as long as anything can
// reach the object, whatever a script does to the class's collector, and never move.
struct big_storage {
    big head;  // first, so that the body of the object is the record
    big384 single;
    dbig384 wide;
};

big_storage *storage_of(big *b) {
    return reinterpret_cast<big_storage *>(b);
}

// The limbs live in the userdata, which the interpreter clears before releasing it. With wiping
// on, a single value takes the runtime random table first, so that the freed block keeps no
// trace of the value, and a double one zeros.
void release_single(big *b) {
    if (!b->val) return;
    if (SETTINGS.memwipe)
        kor::kit::wipe_pattern(b->val, sizeof(big384), runtime_random256, sizeof runtime_random256,
                               kWipeOffset);
    b->val = nullptr;
}

void release_double(big *b) {
    if (!b->dval) return;
    if (SETTINGS.memwipe) kor::kit::wipe_zero(b->dval, sizeof(dbig384));
    b->dval = nullptr;
}

big *big_test(lua_State *L, int i) {
    return static_cast<big *>(object_test(L, i, kBigClass, sizeof(big_storage)));
}

big *typed_big(lua_State *L, int i) {
    big *b = big_test(L, i);
    if (!b) luaL_argerror(L, i, "big class expected");
    object_refuse_destroyed(L, i, b, kBigClass);
    return b;
}

// ---- Values ----

// The single value of b, or an error naming the operation that needs one.
const big384 &single_of(lua_State *L, const big *b, const char *op) {
    if (b->doublesize) lerror(L, "%s not supported on double big numbers", op);
    return *b->val;
}

// The value of b at double size, into a holder that wipes it.
const dbig384 &widened(const big *b, secret<dbig384> &wide) {
    if (b->doublesize)
        wide.value = *b->dval;
    else
        kor::kit::big384_widen(wide.value, *b->val);
    return wide.value;
}

void push_single(lua_State *L, const big384 &value) {
    *big_init(L, big_new(L)) = value;
}

// Pushes a new BIG and returns its limbs, for an operation to compute its result right there:
// a result that may be secret then has no copy on the stack.
big384 &new_single(lua_State *L) {
    return *big_init(L, big_new(L));
}

dbig384 &new_double(lua_State *L) {
    return *dbig_init(L, big_new(L));
}

// The big-endian bytes of a value without leading zero bytes, from bytes[0] on (zero keeps one
// byte), followed by zeros up to the width of its size; wiped however the caller leaves.
struct exported {
    uint8_t bytes[dbig384_bytes] = {};
    size_t len = 0;
    size_t width = 0;
    exported() = default;
    ~exported() { kor::kit::wipe_zero(bytes, sizeof bytes); }
    exported(const exported &) = delete;
    exported &operator=(const exported &) = delete;
};

// Counts the leading zero bytes (all but the last) and shifts them out, without a branch or an
// index on the value: a shift by each power of two, taken or not by a mask. Only the length is
// published, as the export's form gives it away.
void export_value(lua_State *L, const big *b, exported &e) {
    if (!big_has_value(b)) lerror(L, "%s", "Invalid BIG number, cannot convert to octet");
    const size_t width = b->doublesize ? dbig384_bytes : big384_bytes;
    const big384_status status = b->doublesize ? kor::kit::big384_to_bytes(*b->dval, e.bytes, width)
                                               : kor::kit::big384_to_bytes(*b->val, e.bytes, width);
    if (status != big384_status::ok) lerror(L, "%s", "Invalid BIG number, cannot convert to octet");
    size_t zeros = 0;
    kor::kit::limb still = 1;
    for (size_t i = 0; i + 1 < width; i++) {
        // 1 while the bytes are zero; the barrier keeps the count from becoming an early exit.
        still =
            kor::kit::limb_barrier(still & ((static_cast<kor::kit::limb>(e.bytes[i]) - 1) >> 63));
        zeros += still;
    }
    for (unsigned bit = 0; (size_t{1} << bit) < width; bit++) {
        const size_t step = size_t{1} << bit;
        const auto take = static_cast<uint8_t>(kor::kit::limb_mask((zeros >> bit) & 1));
        for (size_t i = 0; i < width; i++) {
            const uint8_t next = i + step < width ? e.bytes[i + step] : 0;
            e.bytes[i] = static_cast<uint8_t>((next & take) | (e.bytes[i] & ~take));
        }
    }
    e.width = width;
    e.len = kor::kit::declassified(width - zeros);
}

// ---- Moduli and kit failures ----

// A script's modulus. The group order and the field prime are built once; any other value is
// built for the call. Moduli are public, so comparing them may take variable time.
const big384_modulus &modulus_of(lua_State *L, const big384 &m, big384_modulus &storage,
                                 const char *op) {
    if (kor::kit::big384_compare_vartime(m, kor::kit::big384_order) == 0)
        return kor::kit::big384_order_modulus();
    if (kor::kit::big384_compare_vartime(m, kor::kit::big384_prime) == 0)
        return kor::kit::big384_prime_modulus();
    if (big384_modulus::create(storage, m) != big384_status::ok)
        lerror(L, "zero modulus in %s", op);
    return storage;
}

// The modulus argument i of op: a single BIG.
const big384_modulus &modulus_arg(lua_State *L, int i, big384_modulus &storage, const char *op) {
    return modulus_of(L, single_of(L, big_arg(L, i), op), storage, op);
}

// The status is published: a failure is raised.
void check_status(lua_State *L, big384_status status, const char *op) {
    switch (kor::kit::declassified(status)) {
        case big384_status::ok:
            return;
        case big384_status::zero_modulus:
            lerror(L, "zero modulus in %s", op);
        case big384_status::even_modulus:
            lerror(L, "even modulus not supported in %s", op);
        case big384_status::not_invertible:
            lerror(L, "value not invertible in %s", op);
        case big384_status::quotient_overflow:
            lerror(L, "quotient does not fit a single big in %s", op);
        case big384_status::bad_montgomery_constant:
            lerror(L, "modulus does not match the montgomery constant in %s", op);
        default:
            lerror(L, "%s failed: %s", op, kor::kit::big384_status_text(status));
    }
}

// A uniform value below m: twice as many random bits as m has, one generator byte per eight
// bits in stream order, reduced modulo m.
void random_below(lua_State *L, const big384_modulus &m, const char *op, big384 &value) {
    if (!Z || !Z->rng) lerror(L, "NULL variable in %s", op);
    secret<uint8_t[dbig384_bytes]> bytes;
    const size_t count = kor::kit::big384_random_bytes_needed(m);
    for (size_t i = 0; i < count; i++) bytes.value[i] = rng_byte(Z->rng);
    const big384_status status = kor::kit::big384_random_reduce(value, bytes.value, count, m);
    check_status(L, status, op);
}

// ---- Construction ----

// Numbers are read through the interpreter's single-precision float.
void push_from_number(lua_State *L, lua_Integer n) {
    const float f = static_cast<float>(n);
    if (f > 65535.0f) warning(L, "%s", "Import of number to BIG limit exceeded (>16bit)");
    big384 value{};
    kor::kit::big384_set_u64(value, f > 0.0f ? static_cast<uint64_t>(f) : 0);
    push_single(L, value);
}

int lua_new_big(lua_State *L) {
    if (luaL_testudata(L, 2, BIG_TYPE_NAME)) {
        big384_modulus storage;
        const big384_modulus &m = modulus_arg(L, 2, storage, "new");
        random_below(L, m, "new", new_single(L));
        return 1;
    }
    int is_integer = 0;
    const lua_Integer n = lua_tointegerx(L, 1, &is_integer);
    if (is_integer) {
        push_from_number(L, n);
        return 1;
    }
    const octet *o = o_arg(L, 1);
    _octet_to_big(L, big_new(L), o);
    return 1;
}

// ---- Comparison ----

// Both values, checked for presence and equal size, compared in constant time.
int compare_args(lua_State *L) {
    const big *a = typed_big(L, 1);
    const big *b = typed_big(L, 2);
    if (!big_has_value(a)) lerror(L, "%s", "uninitialised big in arg1");
    if (!big_has_value(b)) lerror(L, "%s", "uninitialised big in arg2");
    if (a->doublesize && !b->doublesize)
        lerror(L, "%s", "incompatible sizes: arg1 is double, arg2 is not");
    if (b->doublesize && !a->doublesize)
        lerror(L, "%s", "incompatible sizes: arg2 is double, arg1 is not");
    return a->doublesize ? kor::kit::big384_compare(*a->dval, *b->dval)
                         : kor::kit::big384_compare(*a->val, *b->val);
}

// The results of comparisons and sizes are handed to the script, which branches on them: they are
// published.
int big_eq(lua_State *L) {
    lua_pushboolean(L, kor::kit::declassified(compare_args(L)) == 0);
    return 1;
}

int big_lt(lua_State *L) {
    lua_pushboolean(L, kor::kit::declassified(compare_args(L)) < 0);
    return 1;
}

int big_lte(lua_State *L) {
    lua_pushboolean(L, kor::kit::declassified(compare_args(L)) <= 0);
    return 1;
}

// ---- Integer arithmetic ----

// Two singles give a single sum, unreduced; a sum past 384 bits is kept whole as a double.
int big_add(lua_State *L) {
    const big *a = big_arg(L, 1);
    const big *b = big_arg(L, 2);
    if (!a->doublesize && !b->doublesize) {
        // The carry is published: it decides the size of the result.
        secret<big384> sum;
        if (kor::kit::declassified(kor::kit::big384_add(sum.value, *a->val, *b->val)) == 0) {
            push_single(L, sum.value);
            return 1;
        }
    }
    func(L, "%s", "ADD doublesize");
    secret<dbig384> wide_a, wide_b;
    dbig384 &sum = new_double(L);
    if (kor::kit::big384_add(sum, widened(a, wide_a), widened(b, wide_b)) != 0)
        lerror(L, "%s", "addition overflow: the sum does not fit a double big");
    return 1;
}

// Singles subtract modulo r; a double difference must not be negative.
int big_sub(lua_State *L) {
    const big *a = big_arg(L, 1);
    const big *b = big_arg(L, 2);
    if (!a->doublesize && !b->doublesize) {
        big384 &diff = new_single(L);
        check_status(
            L, kor::kit::big384_modsub(diff, *a->val, *b->val, kor::kit::big384_order_modulus()),
            "sub");
        return 1;
    }
    secret<dbig384> wide_a, wide_b;
    dbig384 &diff = new_double(L);
    if (kor::kit::big384_sub(diff, widened(a, wide_a), widened(b, wide_b)) != 0)
        lerror(L, "%s", "Subtraction error: arg1 smaller than arg2 (consider use of :modsub)");
    return 1;
}

// k * P hands the product to the point's own multiplication, looked up when needed since the
// point class may be opened after this one.
int multiply_point(lua_State *L) {
    luaL_getmetatable(L, kPointTypeName);
    if (lua_getfield(L, -1, "mul") != LUA_TFUNCTION) {
        lua_pop(L, 1);
        if (lua_getfield(L, -1, "__mul") != LUA_TFUNCTION)
            lerror(L, "%s", "ECP multiplication not available");
    }
    lua_pushvalue(L, 2);
    lua_pushvalue(L, 1);
    lua_call(L, 2, 1);
    return 1;
}

int big_mul(lua_State *L) {
    const big *a = big_arg(L, 1);
    if (luaL_testudata(L, 2, kPointTypeName)) {
        if (a->doublesize)
            lerror(L, "%s", "cannot multiply double BIG numbers with ECP point, need modulo");
        return multiply_point(L);
    }
    const big *b = big_arg(L, 2);
    if (a->doublesize || b->doublesize) lerror(L, "%s", "cannot multiply double BIG numbers");
    big384 &product = new_single(L);
    check_status(
        L, kor::kit::big384_modmul(product, *a->val, *b->val, kor::kit::big384_order_modulus()),
        "mul");
    return 1;
}

// a mod m or floor(a / m), of a single or double a by a single m.
struct division {
    const char *op;
    const char *double_modulus;  // raised for a double m
    bool quotient;
};

int divide(lua_State *L, const division &d) {
    const big *a = big_arg(L, 1);
    const big *m = big_arg(L, 2);
    if (m->doublesize) lerror(L, "%s", d.double_modulus);
    big384_modulus storage;
    const big384_modulus &modulus = modulus_of(L, *m->val, storage, d.op);
    big384 &result = new_single(L);
    big384_status status;
    if (d.quotient)
        status = a->doublesize ? kor::kit::big384_div(result, *a->dval, modulus)
                               : kor::kit::big384_div(result, *a->val, modulus);
    else
        status = a->doublesize ? kor::kit::big384_mod(result, *a->dval, modulus)
                               : kor::kit::big384_mod(result, *a->val, modulus);
    check_status(L, status, d.op);
    return 1;
}

int big_mod(lua_State *L) {
    return divide(L, {"mod", "modulus cannot be a double big (dmod)", false});
}

int big_div(lua_State *L) {
    return divide(L, {"div", "division not supported with double big modulus", true});
}

int big_sqr(lua_State *L) {
    const big384 &a = single_of(L, big_arg(L, 1), "sqr");
    dbig384 &square = new_double(L);
    kor::kit::big384_sqr(square, a);
    return 1;
}

// ---- Modular arithmetic ----

// The modular operations on single values, one table: the kit's function (of one operand or of
// two; the modulus follows them) and whether a missing modulus means the group order r.
struct modular_op {
    const char *name;
    big384_status (*unary)(big384 &, const big384 &, const big384_modulus &);
    big384_status (*binary)(big384 &, const big384 &, const big384 &, const big384_modulus &);
    bool order_by_default;
};

constexpr modular_op kModMul = {"modmul", nullptr, kor::kit::big384_modmul, true};
constexpr modular_op kModDiv = {"moddiv", nullptr, kor::kit::big384_moddiv, false};
constexpr modular_op kModSqr = {"modsqr", kor::kit::big384_modsqr, nullptr, false};
constexpr modular_op kModNeg = {"modneg", kor::kit::big384_modneg, nullptr, false};
constexpr modular_op kModInv = {"modinv", kor::kit::big384_modinv, nullptr, false};

int modular(lua_State *L, const modular_op &op) {
    const big384 &a = single_of(L, big_arg(L, 1), op.name);
    const big384 *b = op.binary ? &single_of(L, big_arg(L, 2), op.name) : nullptr;
    const int at = op.binary ? 3 : 2;
    big384_modulus storage;
    const big384_modulus &m = op.order_by_default && lua_isnoneornil(L, at)
                                  ? kor::kit::big384_order_modulus()
                                  : modulus_arg(L, at, storage, op.name);
    big384 &result = new_single(L);
    check_status(L, op.binary ? op.binary(result, a, *b, m) : op.unary(result, a, m), op.name);
    return 1;
}

int big_modmul(lua_State *L) {
    return modular(L, kModMul);
}

int big_moddiv(lua_State *L) {
    return modular(L, kModDiv);
}

int big_modsqr(lua_State *L) {
    return modular(L, kModSqr);
}

int big_modneg(lua_State *L) {
    return modular(L, kModNeg);
}

int big_modinv(lua_State *L) {
    return modular(L, kModInv);
}

// Operands of either size; a double one widens the other.
int big_modsub(lua_State *L) {
    const big *a = big_arg(L, 1);
    const big *b = big_arg(L, 2);
    big384_modulus storage;
    const big384_modulus &m = modulus_arg(L, 3, storage, "modsub");
    secret<dbig384> wide_a, wide_b;
    big384 &diff = new_single(L);
    check_status(L,
                 a->doublesize || b->doublesize
                     ? kor::kit::big384_modsub(diff, widened(a, wide_a), widened(b, wide_b), m)
                     : kor::kit::big384_modsub(diff, *a->val, *b->val, m),
                 "modsub");
    return 1;
}

int big_jacobi(lua_State *L) {
    const big384 &a = single_of(L, big_arg(L, 1), "jacobi");
    big384_modulus storage;
    const big384_modulus &m = modulus_arg(L, 2, storage, "jacobi");
    int symbol = 0;
    check_status(L, kor::kit::big384_jacobi_vartime(symbol, a, m), "jacobi");
    lua_pushinteger(L, symbol);
    return 1;
}

// Montgomery reduction with the radix of fourteen 29-bit limbs, R = 2^406: the kit divides by
// 2^384, and a second pass over that result shifted left by 768 - 406 = 362 bits divides by the
// remaining 2^22.
constexpr unsigned kMontgomeryRadixBits = 14 * 29;

int big_monty(lua_State *L) {
    const big *a = big_arg(L, 1);
    if (!a->doublesize)
        lerror(L, "%s", "no need for montgomery reduction: not a double big number");
    const big *m = big_arg(L, 2);
    if (m->doublesize) lerror(L, "%s", "double big modulus in montgomery reduction");
    big384_modulus storage;
    const big384_modulus &modulus = modulus_of(L, *m->val, storage, "monty");
    constexpr uint64_t mconst = kor::kit::big384_prime_mconst;
    secret<big384> once;
    check_status(L, kor::kit::big384_monty(once.value, *a->dval, modulus, mconst), "monty");
    secret<dbig384> shifted;
    kor::kit::big384_widen(shifted.value, once.value);
    kor::kit::big384_shl(shifted.value, shifted.value, 2 * 384 - kMontgomeryRadixBits);
    big384 &reduced = new_single(L);
    check_status(L, kor::kit::big384_monty(reduced, shifted.value, modulus, mconst), "monty");
    return 1;
}

int big_modrand(lua_State *L) {
    big384_modulus storage;
    const big384_modulus &m = modulus_arg(L, 1, storage, "modrand");
    random_below(L, m, "modrand", new_single(L));
    return 1;
}

int big_random(lua_State *L) {
    random_below(L, kor::kit::big384_order_modulus(), "random", new_single(L));
    return 1;
}

// ---- Sizes and conversions ----

int big_bits(lua_State *L) {
    const big *a = big_arg(L, 1);
    const unsigned bits =
        a->doublesize ? kor::kit::big384_nbits(*a->dval) : kor::kit::big384_nbits(*a->val);
    lua_pushinteger(L, static_cast<lua_Integer>(kor::kit::declassified(bits)));
    return 1;
}

int big_bytes(lua_State *L) {
    const big *a = big_arg(L, 1);
    const unsigned bits =
        a->doublesize ? kor::kit::big384_nbits(*a->dval) : kor::kit::big384_nbits(*a->val);
    lua_pushinteger(L, static_cast<lua_Integer>(kor::kit::declassified(bits) / 8));
    return 1;
}

// The first four bytes of the export, big-endian, as a 32-bit interpreter integer.
int big_to_int(lua_State *L) {
    const big *a = big_arg(L, 1);
    if (a->doublesize) lerror(L, "%s", "BIG too big for conversion to integer");
    exported e;
    export_value(L, a, e);
    if (e.len > 4)
        warning(L, "%s", "Number conversion bigger than 32bit, BIG truncated to 4 bytes");
    uint32_t value = 0;
    for (size_t i = 0; i < e.len && i < 4; i++) value = (value << 8) | e.bytes[i];
    lua_pushinteger(L, static_cast<lua_Integer>(static_cast<int32_t>(value)));
    return 1;
}

int big_octet(lua_State *L) {
    new_octet_from_big(L, typed_big(L, 1));
    return 1;
}

// The digits of the whole width are written, so that the time depends on the size only.
int big_hex(lua_State *L) {
    exported e;
    export_value(L, typed_big(L, 1), e);
    secret<char[2 * dbig384_bytes + 1]> text;
    kor::kit::buf2hex(text.value, e.bytes, e.width);
    lua_pushlstring(L, text.value, 2 * e.len);
    return 1;
}

int big_concat(lua_State *L) {
    exported first, second;
    export_value(L, big_arg(L, 1), first);
    export_value(L, big_arg(L, 2), second);
    octet *o = o_new_bytes(L, first.len + second.len);
    std::memcpy(o->val, first.bytes, first.len);
    std::memcpy(o->val + first.len, second.bytes, second.len);
    o->len = static_cast<int32_t>(first.len + second.len);
    return 1;
}

// The sizes of the 29-bit limb layout that the class presents to scripts.
int big_info(lua_State *L) {
    static const struct {
        const char *name;
        lua_Integer value;
    } fields[] = {{"biglen", 14},
                  {"dbiglen", 28},
                  {"modbytes", 48},
                  {"sizeof_BIG", 56},
                  {"sizeof_DBIG", 112}};
    lua_createtable(L, 0, sizeof fields / sizeof fields[0]);
    for (const auto &field : fields) {
        lua_pushinteger(L, field.value);
        lua_setfield(L, -2, field.name);
    }
    return 1;
}

// The collector: wipe, then release the limbs.
int big_gc(lua_State *L) {
    big *b = big_test(L, 1);
    if (!b || !object_collect(L, b, kBigClass)) return 0;
    if (SETTINGS.memwipe && big_has_value(b)) func(L, "%s", "   big wipe");
    release_single(b);
    release_double(b);
    b->doublesize = 0;
    return 0;
}

const luaL_Reg class_functions[] = {
    {"new", lua_new_big},     {"eq", big_eq},         {"add", big_add},
    {"sub", big_sub},         {"mul", big_mul},       {"mod", big_mod},
    {"div", big_div},         {"sqr", big_sqr},       {"bits", big_bits},
    {"bytes", big_bytes},     {"modmul", big_modmul}, {"moddiv", big_moddiv},
    {"modsqr", big_modsqr},   {"modneg", big_modneg}, {"modsub", big_modsub},
    {"modrand", big_modrand}, {"random", big_random}, {"modinv", big_modinv},
    {"jacobi", big_jacobi},   {"monty", big_monty},   {"info", big_info},
    {nullptr, nullptr},
};

const luaL_Reg methods[] = {
    {"octet", big_octet},   {"hex", big_hex},         {"__add", big_add},
    {"__sub", big_sub},     {"__mul", big_mul},       {"__mod", big_mod},
    {"__div", big_div},     {"__eq", big_eq},         {"__lt", big_lt},
    {"__lte", big_lte},     {"__concat", big_concat}, {"bits", big_bits},
    {"bytes", big_bytes},   {"int", big_to_int},      {"integer", big_to_int},
    {"__len", big_bytes},   {"sqr", big_sqr},         {"modmul", big_modmul},
    {"moddiv", big_moddiv}, {"modsqr", big_modsqr},   {"modneg", big_modneg},
    {"modsub", big_modsub}, {"modinv", big_modinv},   {"jacobi", big_jacobi},
    {"monty", big_monty},   {"__gc", big_gc},         {"__tostring", big_hex},
    {nullptr, nullptr},
};

}  // namespace

// ---- Native interface ----

big *big_new(lua_State *L) {
    // A new body is all zero: the collector skips an object without limbs.
    kor_memory_make_room(L);
    return static_cast<big *>(
        object_push(L, kBigClass, sizeof(big_storage), "Error allocating new big in big_new"));
}

big384 *big_init(lua_State *L, big *b) {
    if (!b) lerror(L, "NULL variable in %s", "big_init");
    if (b->doublesize) lerror(L, "%s", "a double big cannot become single");
    if (!b->val) b->val = &storage_of(b)->single;
    *b->val = big384{};
    return b->val;
}

dbig384 *dbig_init(lua_State *L, big *b) {
    if (!b) lerror(L, "NULL variable in %s", "dbig_init");
    if (!b->dval) {
        dbig384 *wide = &storage_of(b)->wide;
        *wide = dbig384{};
        if (b->val) kor::kit::big384_widen(*wide, *b->val);
        b->dval = wide;
        release_single(b);
        b->doublesize = 1;
    }
    return b->dval;
}

big *big_arg(lua_State *L, int i) {
    big *b = typed_big(L, i);
    if (!big_has_value(b)) lerror(L, "%s", "invalid big number in argument: not initalized");
    return b;
}

big *big_dup(lua_State *L, const big *b) {
    if (!b || !big_has_value(b)) lerror(L, "NULL variable in %s", "big_dup");
    // Read before creating: creation may run the collector.
    if (b->doublesize) {
        const secret<dbig384> value(*b->dval);
        big *copy = big_new(L);
        *dbig_init(L, copy) = value.value;
        return copy;
    }
    const secret<big384> value(*b->val);
    big *copy = big_new(L);
    *big_init(L, copy) = value.value;
    return copy;
}

octet *new_octet_from_big(lua_State *L, const big *b) {
    if (!b) lerror(L, "NULL variable in %s", "new_octet_from_big");
    exported e;
    export_value(L, b, e);
    octet *o = o_new(L, static_cast<int>(e.width));
    std::memcpy(o->val, e.bytes, e.width);
    o->len = static_cast<int32_t>(e.len);
    return o;
}

void _octet_to_big(lua_State *L, big *b, const octet *o) {
    if (!b || !o || (!o->val && o->len != 0)) lerror(L, "NULL variable in %s", "_octet_to_big");
    if (big_has_value(b)) lerror(L, "%s", "Cannot import BIG number into a big that has a value");
    const auto *bytes = reinterpret_cast<const uint8_t *>(o->val);
    const auto len = static_cast<size_t>(o->len < 0 ? 0 : o->len);
    if (len > dbig384_bytes) lerror(L, "%s", "Cannot import BIG number");
    const big384_status status = len <= big384_bytes
                                     ? kor::kit::big384_from_bytes(*big_init(L, b), bytes, len)
                                     : kor::kit::big384_from_bytes(*dbig_init(L, b), bytes, len);
    if (status != big384_status::ok) lerror(L, "%s", "Cannot import BIG number");
}

int luaopen_big(lua_State *L) {
    kor_add_class(L, "big", class_functions, methods);
    return 1;
}
