// ECP: the native class of G1 points, its native services and the class opener.
//
// Multiplication by a BIG is the kit's constant-time multiplication: scalars are often secret.
// Decoding, validation and the hash map work on public data and may take variable time.
#include "classes/ecp.h"

#include <array>
#include <cstring>

#include "classes/big.h"
#include "classes/classes.h"
#include "classes/ecp_batch.h"
#include "classes/object.h"
#include "classes/octet.h"
#include "classes/pairing_class.h"
#include "classes/point_class.h"
#include "host/config.h"
#include "host/context.h"
#include "host/log.h"
#include "host/memory.h"
#include "host/random.h"
#include "host/sandbox.h"
#include "kit/big384.h"
#include "lauxlib.h"
#include "lua.h"

namespace {

namespace kit = kor::kit;

constexpr uint64_t kCoordinateSize = 56;
constexpr int32_t kSerialisedLength = 97;
// A point converted to bytes lands in an OCTET this much larger than its longest form.
constexpr int kOctetSpare = 15;
constexpr kor_class kEcpClass = {ECP_TYPE_NAME, "ecp", luaopen_ecp, object_tag("ECP1")};
// Validation code of a point that passes the curve checks but lies outside the subgroup.
constexpr int kOutsideSubgroup = -6;

// ---- The group ----

// G1 for the operations shared with ECP2 (point_class.h). A point outside the subgroup is
// multiplied by the whole scalar, without the endomorphism that only holds on the subgroup.
struct g1_group {
    using object = ecp;
    using value = kit::G1;
    static constexpr const kor_class &kClass = kEcpClass;
    static constexpr const char *kClassName = "ECP";
    static constexpr int kOctetCapacity = kSerialisedLength + kOctetSpare;
    static constexpr size_t kMaxBytes = kit::kG1CompressedBytes;
    static constexpr const char *kDoubleScalar =
        "cannot multiply ECP point with double BIG numbers, need modulo";
    static ecp *make(lua_State *L) { return ecp_new(L); }
    static ecp *arg(lua_State *L, int i) { return ecp_arg(L, i); }
    static bool in_subgroup(const ecp *e) { return e->in_subgroup != 0; }
    static void mark(ecp *e, bool in_subgroup) { e->in_subgroup = in_subgroup ? 1 : 0; }
    static value infinity() { return kit::g1_infinity(); }
    static value generator() { return kit::g1_generator(); }
    static uint64_t is_infinity(const value &p) { return kit::g1_is_infinity(p); }
    static bool is_affine(const value &p) { return kit::fp_eq(p.z, kit::fp_one()) != 0; }
    static uint64_t eq(const value &p, const value &q) { return kit::g1_eq(p, q); }
    static value add(const value &p, const value &q) { return kit::g1_add(p, q); }
    static value sub(const value &p, const value &q) { return kit::g1_sub(p, q); }
    static value neg(const value &p) { return kit::g1_neg(p); }
    static value affine(const value &p) { return kit::g1_affine(p); }
    static value mul(const value &p, const kit::big384 &k, bool in_subgroup) {
        return in_subgroup ? kit::g1_mul(p, k) : kit::g1_mul_any(p, k);
    }
    static size_t to_bytes(uint8_t *out, const value &p) { return kit::g1_to_bytes(out, p); }
    static bool map(value &out, const uint8_t *h) { return kit::g1_map_vartime(out, h); }
    static constexpr bool kTracesMap = true;
    // x and y normalise before they read: eq spares the two inversions.
    static constexpr bool kEqNormalises = false;
};
using points = point_class<g1_group>;

ecp *push_point(lua_State *L, const kit::G1 &p, bool in_subgroup) {
    return points::push(L, p, in_subgroup);
}

// ---- Bytes ----

// Length of the form that the first byte names (the compressed one for an empty input).
size_t form_length(point_bytes b) {
    return b.len > 0 && b.data[0] == 0x04 ? kit::kG1UncompressedBytes : kit::kG1CompressedBytes;
}

int code_of(kit::PointStatus status) {
    switch (status) {
        case kit::PointStatus::ok:
            return 0;
        case kit::PointStatus::short_input:
            return -1;
        case kit::PointStatus::too_long:
            return -2;
        case kit::PointStatus::bad_prefix:
            return -3;
        case kit::PointStatus::not_on_curve:
            return -4;
        case kit::PointStatus::small_order:
            return -5;
        case kit::PointStatus::not_canonical:
            return -6;
    }
    return -3;
}

// Public-key validation of a point's bytes: the point decodes, is not the point at infinity and
// lies in the subgroup of order r (so its cofactor multiple is not infinity either). Returns 0
// and the point in out, or the negative code of the first check that fails.
int validation_code(kit::G1 &out, point_bytes b) {
    const kit::PointStatus decoded = kit::g1_from_bytes(out, b.data, b.len);
    if (decoded != kit::PointStatus::ok) return code_of(decoded);
    if (kit::g1_is_infinity(out)) return code_of(kit::PointStatus::bad_prefix);
    if (kit::g1_in_subgroup_vartime(out)) return 0;
    // Only the failure is explained further: small order, or merely outside the subgroup.
    const kit::PointStatus validated = kit::g1_validate_bytes(b.data, b.len);
    return validated != kit::PointStatus::ok ? code_of(validated) : kOutsideSubgroup;
}

[[noreturn]] void length_error(lua_State *L, size_t len, size_t expected) {
    error(L, "Octet length %u instead of %u bytes", static_cast<unsigned>(len),
          static_cast<unsigned>(expected));
    lerror(L, "%s", "Invalid octet length to parse an ECP point");
}

int new_from_bytes(lua_State *L, const octet *o) {
    const point_bytes b = point_bytes_of(o);
    if (is_infinity_form(b)) {
        push_point(L, kit::g1_infinity(), true);
        return 1;
    }
    if (b.len > kit::kG1UncompressedBytes) length_error(L, b.len, kit::kG1UncompressedBytes);
    kit::G1 p;
    const int code = validation_code(p, b);
    if (code == code_of(kit::PointStatus::short_input) ||
        code == code_of(kit::PointStatus::too_long))
        length_error(L, b.len, form_length(b));
    if (code != 0) {
        error(L, "ECP point validation returns %i", code);
        lerror(L, "%s", "Octet is not a valid ECP (point is not on this curve)");
    }
    push_point(L, p, true);
    return 1;
}

// x is reduced modulo p; the point has even y, or is the point at infinity when x³ + 15 is not
// a non-zero square.
int new_from_x(lua_State *L, const big *x) {
    if (x->doublesize)
        lerror(L, "%s", "cannot create ECP point from double BIG numbers, need modulo");
    kit::big384 reduced;
    if (kit::big384_mod(reduced, *x->val, kit::big384_prime_modulus()) != kit::big384_status::ok)
        lerror(L, "NULL variable in %s", "lua_new_ecp");
    std::array<uint64_t, 6> limbs;
    std::memcpy(limbs.data(), reduced.limb, sizeof reduced.limb);
    kit::G1 p;
    if (!kit::g1_from_x(p, kit::fp_from_limbs(limbs)))
        warning(L, "%s", "new ECP value out of curve (points to infinity)");
    push_point(L, p, kit::g1_in_subgroup_vartime(p) != 0);
    return 1;
}

// ---- Class functions and methods ----

int lua_new_ecp(lua_State *L) {
    if (luaL_testudata(L, 1, BIG_TYPE_NAME)) return new_from_x(L, big_arg(L, 1));
    return new_from_bytes(L, o_arg(L, 1));
}

int ecp_order(lua_State *L) {
    *big_init(L, big_new(L)) = kit::big384_order;
    return 1;
}

int ecp_validate(lua_State *L) {
    kit::G1 p;
    lua_pushboolean(L, validation_code(p, point_bytes_of(o_arg(L, 1))) == 0);
    return 1;
}

int ecp_double(lua_State *L) {
    const ecp *p = ecp_arg(L, 1);
    push_point(L, kit::g1_dbl(p->val), g1_group::in_subgroup(p));
    return 1;
}

// A coordinate, read in affine form, to which the point is normalised in place.
template <kit::Fp kit::G1::*coordinate>
int ecp_get_coordinate(lua_State *L) {
    ecp *p = ecp_arg(L, 1);
    points::normalise(p);
    push_fp_to_big(L, p->val.*coordinate);
    return 1;
}

constexpr auto ecp_get_x = ecp_get_coordinate<&kit::G1::x>;
constexpr auto ecp_get_y = ecp_get_coordinate<&kit::G1::y>;

const luaL_Reg class_functions[] = {
    {"new", lua_new_ecp},
    {"inf", points::infinity},
    {"infinity", points::infinity},
    {"isinf", points::isinf},
    {"order", ecp_order},
    {"mapit", points::mapit},
    {"generator", points::generator},
    {"G", points::generator},
    {"add", points::add},
    {"sub", points::sub},
    {"mul", points::mul},
    {"validate", ecp_validate},
    {"octets", ecp_octets},
    {nullptr, nullptr},
};

const luaL_Reg methods[] = {
    {"affine", points::affine},
    {"negative", points::negative},
    {"double", ecp_double},
    {"isinf", points::isinf},
    {"isinfinity", points::isinf},
    {"octet", points::octet_of},
    {"add", points::add},
    {"__add", points::add},
    {"sub", points::sub},
    {"__sub", points::sub},
    {"mul", points::mul},
    {"__mul", points::mul},
    {"x", ecp_get_x},
    {"y", ecp_get_y},
    {"eq", points::eq},
    {"__eq", points::eq},
    {"__gc", points::destroy},
    {"__tostring", points::output},
    {nullptr, nullptr},
};

}  // namespace

// ---- Native services ----

ecp *ecp_new(lua_State *L) {
    return pairing_new(L, kEcpClass, ecp{kCoordinateSize, kSerialisedLength, 1, kit::g1_infinity()},
                       "Error allocating new ecp in ecp_new");
}

ecp *ecp_arg(lua_State *L, int i) {
    return inline_arg<ecp>(L, i, kEcpClass);
}

const ecp *ecp_test(lua_State *L, int i) {
    auto *e = static_cast<const ecp *>(object_test(L, i, kEcpClass, sizeof(ecp)));
    if (!e || object_header_of(const_cast<ecp *>(e))->state != object_state::live) return nullptr;
    return e;
}

ecp *ecp_dup(lua_State *L, const ecp *e) {
    return inline_dup<ecp, ecp_new>(L, e, "ecp_dup");
}

int _ecp_to_octet(octet *o, const ecp *e) {
    return points::to_octet(o, e);
}

int luaopen_ecp(lua_State *L) {
    return open_pairing_class(L, kEcpClass, class_functions, methods);
}
