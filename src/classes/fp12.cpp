// FP12: the native class of Fp12 values (the pairing's target group), its native services and
// the class opener.
//
// Powers are constant time in the exponent, which may be secret. Reading bytes and testing them
// for membership in GT work on public data and may take variable time.
#include "classes/fp12.h"

#include <cstring>

#include "classes/big.h"
#include "classes/object.h"
#include "classes/octet.h"
#include "classes/pairing_class.h"
#include "host/config.h"
#include "host/context.h"
#include "host/log.h"
#include "kit/pairing.h"
#include "lauxlib.h"
#include "lua.h"

namespace {

namespace kit = kor::kit;

// These three go into the header of each object that fp12_new creates, and fp12_arg compares the
// two numbers again on every access. The array has the same 16 bytes as the curve field because
// fp12_new copies the whole field, NUL padding included.
constexpr char kCurveName[16] = "BLS383";
constexpr int32_t kValueSize = 724;
constexpr int32_t kWordSize = 32;
constexpr kor_class kFp12Class = {FP12_TYPE_NAME, "fp12", luaopen_fp12, object_tag("FP12")};

// ---- Objects ----

fp12 *push_value(lua_State *L, const kit::Fp12 &value, bool in_gt) {
    // fp12_new leaves an object holding 1 on the stack; value and flag then replace its contents.
    // Pass in_gt as true only for a proven member, since fp12_pow picks its algorithm by that flag
    // alone.
    fp12 *f = fp12_new(L);
    f->val = value;
    f->in_gt = in_gt ? 1 : 0;
    return f;
}

// ---- Class functions and methods ----

// The twelve coefficients of the 576-byte form, each reduced modulo p; bytes past it are not
// read.
int fp12_from_octet(lua_State *L) {
    const octet *o = o_arg(L, 1);
    // A negative length counts as 0 here; cast directly, it would become a huge size_t and pass
    // for a long input.
    const size_t len = o->len > 0 ? static_cast<size_t>(o->len) : 0;
    kit::Fp12 value;
    if (!kit::fp12_from_bytes(value, reinterpret_cast<const uint8_t *>(o->val), len)) {
        error(L, "Octet length %u instead of %u bytes", static_cast<unsigned>(len),
              static_cast<unsigned>(kit::kFp12Bytes));
        lerror(L, "%s", "Invalid octet length to parse an FP12 value");
    }
    // The octet carries no membership mark, so the flag has to come from a test of the value
    // itself.
    push_value(L, value, kit::gt_is_member_vartime(value) != 0);
    return 1;
}

// Compares the values only: two equal elements match even if just one is flagged as lying in GT.
int fp12_eq(lua_State *L) {
    const fp12 *a = fp12_arg(L, 1);
    const fp12 *b = fp12_arg(L, 2);
    lua_pushboolean(L, kit::fp12_eq(a->val, b->val) != 0);
    return 1;
}

int fp12_mul(lua_State *L) {
    const fp12 *a = fp12_arg(L, 1);
    const fp12 *b = fp12_arg(L, 2);
    // The flag means "known to lie in GT", so one unflagged factor clears it. For x outside GT, x
    // times its inverse is 1, a member, yet the product is stored with 0 and its powers take the
    // general path.
    push_value(L, kit::fp12_mul(a->val, b->val), a->in_gt && b->in_gt);
    return 1;
}

int fp12_sqr(lua_State *L) {
    const fp12 *a = fp12_arg(L, 1);
    push_value(L, kit::fp12_sqr(a->val), a->in_gt != 0);
    return 1;
}

int fp12_inv(lua_State *L) {
    const fp12 *a = fp12_arg(L, 1);
    push_value(L, kit::fp12_inv(a->val), a->in_gt != 0);
    return 1;
}

// Writes the value without in_gt; fp12_from_octet works the flag out again when the bytes are read
// back.
int fp12_to_octet(lua_State *L) {
    const fp12 *a = fp12_arg(L, 1);
    octet *o = o_new(L, static_cast<int>(kit::kFp12Bytes));
    kit::fp12_to_bytes(reinterpret_cast<uint8_t *>(o->val), a->val);
    o->len = static_cast<int32_t>(kit::kFp12Bytes);
    return 1;
}

int fp12_pow(lua_State *L) {
    const fp12 *f = fp12_arg(L, 1);
    const big_scalar k(L, 2, "cannot raise FP12 to double BIG numbers, need modulo");
    // gt_pow holds only for members of GT, so an unflagged base goes through the general power.
    const kit::Fp12 r = f->in_gt ? kit::gt_pow(f->val, k.value) : kit::fp12_pow(f->val, k.value);
    push_value(L, r, f->in_gt != 0);
    return 1;
}

int fp12_destroy(lua_State *L) {
    auto *f = static_cast<fp12 *>(pairing_collected(L, kFp12Class, sizeof(fp12)));
    if (!f) return 0;
    func(L, "%s", "   fp12 wipe");
    // The flag is cleared along with the value, so the emptied object no longer claims membership.
    pairing_wipe(&f->val, sizeof f->val);
    f->in_gt = 0;
    return 0;
}

// Here "octet" parses bytes into an FP12, while the method of the same name below writes an FP12
// out as bytes.
const luaL_Reg class_functions[] = {
    {"new", fp12_from_octet}, {"octet", fp12_from_octet}, {"eq", fp12_eq},    {"mul", fp12_mul},
    {"sqr", fp12_sqr},        {"inv", fp12_inv},          {nullptr, nullptr},
};

// Lua calls __mul when either operand has it, so 2 * f reaches fp12_mul with the number as
// argument 1, and fp12_arg raises the error.
const luaL_Reg methods[] = {
    {"eq", fp12_eq},     {"__eq", fp12_eq},      {"mul", fp12_mul},        {"__mul", fp12_mul},
    {"sqr", fp12_sqr},   {"inv", fp12_inv},      {"octet", fp12_to_octet}, {"pow", fp12_pow},
    {"__pow", fp12_pow}, {"__gc", fp12_destroy}, {nullptr, nullptr},
};

}  // namespace

// ---- Native services ----

fp12 *fp12_new(lua_State *L) {
    // The flag starts at 1 because the initial value, one, is the identity and so belongs to GT.
    fp12 initial{{}, kValueSize, kWordSize, 1, 0, kit::fp12_one()};
    std::memcpy(initial.curve, kCurveName, sizeof initial.curve);
    fp12 *f = pairing_new(L, kFp12Class, initial, "Error allocating new fp12 in fp12_new");
    func(L, "new fp12 (%u bytes)", static_cast<unsigned>(kValueSize));
    return f;
}

fp12 *fp12_arg(lua_State *L, int i) {
    // The type check comes first: the tags may be read only once the userdata is known to be an
    // fp12.
    fp12 *f = inline_arg<fp12>(L, i, kFp12Class);
    if (f->value_size != kValueSize)
        lerror(L, "%s: fp12 size mismatch (%u != %u)", "fp12_arg",
               static_cast<unsigned>(f->value_size), static_cast<unsigned>(kValueSize));
    if (f->word_size != kWordSize)
        lerror(L, "%s: fp12 chunk size mismatch (%u != %u)", "fp12_arg",
               static_cast<unsigned>(f->word_size), static_cast<unsigned>(kWordSize));
    return f;
}

fp12 *fp12_dup(lua_State *L, const fp12 *f) {
    return inline_dup<fp12, fp12_new>(L, f, "fp12_dup");
}

int luaopen_fp12(lua_State *L) {
    return open_pairing_class(L, kFp12Class, class_functions, methods);
}
