// ECP2: the native class of G2 points with the pairing, its native services and the class
// opener.
//
// Multiplication by a BIG is the kit's constant-time multiplication: scalars are often secret.
// Decoding, the subgroup test, the hash map and the pairing of public points may take variable
// time.
#include "classes/ecp2.h"

#include <cstring>

#include "classes/big.h"
#include "classes/ecp.h"
#include "classes/fp12.h"
#include "classes/object.h"
#include "classes/octet.h"
#include "classes/pairing_class.h"
#include "classes/point_class.h"
#include "host/bounds.h"
#include "host/config.h"
#include "host/context.h"
#include "host/log.h"
#include "kit/pairing.h"
#include "lauxlib.h"
#include "lua.h"

namespace {

namespace kit = kor::kit;

constexpr uint64_t kCoordinateSize = 112;
constexpr int64_t kSerialisedLength = 193;
// A point converted to bytes lands in an OCTET this much larger than its serialised length.
constexpr int kOctetSpare = 15;
constexpr kor_class kEcp2Class = {ECP2_TYPE_NAME, "ecp2", luaopen_ecp2, object_tag("ECP2")};

// ---- The group ----

// G2 for the operations shared with ECP (point_class.h). Every way in gives a point of the
// subgroup of order r and the group operations keep it there, so no point carries a flag.
struct g2_group {
    using object = ecp2;
    using value = kit::G2;
    static constexpr const kor_class &kClass = kEcp2Class;
    static constexpr const char *kClassName = "ECP2";
    static constexpr int kOctetCapacity = static_cast<int>(kSerialisedLength) + kOctetSpare;
    static constexpr size_t kMaxBytes = kit::kG2Bytes;
    static constexpr const char *kDoubleScalar =
        "cannot multiply ECP2 point with double BIG numbers, need modulo";
    static ecp2 *make(lua_State *L) { return ecp2_new(L); }
    static ecp2 *arg(lua_State *L, int i) { return ecp2_arg(L, i); }
    static bool in_subgroup(const ecp2 *) { return true; }
    static void mark(ecp2 *, bool) {}
    static value infinity() { return kit::g2_infinity(); }
    static value generator() { return kit::g2_generator(); }
    static uint64_t is_infinity(const value &q) { return kit::g2_is_infinity(q); }
    static bool is_affine(const value &q) { return kit::fp2_eq(q.z, kit::fp2_one()) != 0; }
    static uint64_t eq(const value &p, const value &q) { return kit::g2_eq(p, q); }
    static value add(const value &p, const value &q) { return kit::g2_add(p, q); }
    static value sub(const value &p, const value &q) { return kit::g2_sub(p, q); }
    static value neg(const value &q) { return kit::g2_neg(q); }
    static value affine(const value &q) { return kit::g2_affine(q); }
    static value mul(const value &q, const kit::big384 &k, bool) { return kit::g2_mul(q, k); }
    static size_t to_bytes(uint8_t *out, const value &q) { return kit::g2_to_bytes(out, q); }
    static bool map(value &out, const uint8_t *h) { return kit::g2_map_vartime(out, h); }
    static constexpr bool kTracesMap = false;
    // xr to zi read the stored coordinates: after eq, they are the affine ones.
    static constexpr bool kEqNormalises = true;
};
using points = point_class<g2_group>;

ecp2 *push_point(lua_State *L, const kit::G2 &q) {
    return points::push(L, q, true);
}

// ---- Class functions and methods ----

// The 192-byte form, coordinates below p, or the two-byte form of the point at infinity; the
// point must lie on the twist and in the subgroup of order r.
int lua_new_ecp2(lua_State *L) {
    const point_bytes b = point_bytes_of(o_arg(L, 1));
    if (!is_infinity_form(b) && b.len != kit::kG2Bytes) {
        error(L, "Octet length %u instead of %u bytes", static_cast<unsigned>(b.len),
              static_cast<unsigned>(kit::kG2Bytes));
        lerror(L, "%s", "Invalid octet length to parse an ECP2 point");
    }
    kit::G2 q;
    if (kit::g2_from_bytes(q, b.data, b.len) != kit::PointStatus::ok)
        lerror(L, "%s", "Octet doesn't contains a valid ECP2");
    if (!kit::g2_in_subgroup_vartime(q)) {
        error(L, "%s", "ECP2 point is not in the subgroup of order r");
        lerror(L, "%s", "Octet doesn't contains a valid ECP2");
    }
    push_point(L, q);
    return 1;
}

void push_gt(lua_State *L, const kit::Fp12 &e) {
    fp12 *f = fp12_new(L);
    f->val = e;
    f->in_gt = 1;  // every final exponentiation lands in GT
}

// e(P, Q) for Q first and P second: the Miller loop and the final exponentiation. Both points
// are normalised to affine form in place; a point already affine (Z = 1) is left as it is,
// which spares an inversion and changes nothing it holds.
int ecp2_millerloop(lua_State *L) {
    ecp2 *q = ecp2_arg(L, 1);
    ecp *p = ecp_arg(L, 2);
    points::normalise(q);
    if (!kit::fp_eq(p->val.z, kit::fp_one())) p->val = kit::g1_affine(p->val);
    push_gt(L, kit::pairing(q->val, p->val));
    return 1;
}

// What one Miller loop counts against the instruction bound (it costs about as much as copying
// a quarter of a megabyte).
constexpr unsigned long long kMillerLoopWork = 256;
// Pairs handed to the kit at a time: the product needs no memory beyond the stack.
constexpr int kPairsPerBatch = 8;

// Π e(P_k, Q_k) for the arguments Q1, P1, Q2, P2, ... (each pair in the order of miller): the
// Miller loops of all pairs multiplied, then one final exponentiation. No argument gives 1; a
// pair with a point at infinity contributes 1. The arguments are not modified.
int ecp2_multipair(lua_State *L) {
    const int args = lua_gettop(L);
    if (args % 2 != 0) lerror(L, "%s", "ECP2.multipair(): a G2 point without its G1 point");
    // A Miller loop per pair: the work grows with the arguments.
    kor_count_work(L, static_cast<unsigned long long>(args / 2) * kMillerLoopWork);
    kit::Fp12 f = kit::fp12_one();
    kit::G2 q[kPairsPerBatch];
    kit::G1 p[kPairsPerBatch];
    for (int first = 1; first <= args; first += 2 * kPairsPerBatch) {
        int used = 0;
        for (int i = first; i <= args && used < kPairsPerBatch; i += 2, ++used) {
            q[used] = ecp2_arg(L, i)->val;
            p[used] = ecp_arg(L, i + 1)->val;
        }
        f = kit::fp12_mul(f, kit::pairing_miller_loop_product(q, p, static_cast<size_t>(used)));
    }
    push_gt(L, kit::pairing_final_exp(f));
    return 1;
}

// A part of a stored (projective) coordinate, as it is: affine only after affine().
template <kit::Fp2 kit::G2::*coordinate, kit::Fp kit::Fp2::*part>
int ecp2_get_coordinate(lua_State *L) {
    push_fp_to_big(L, (ecp2_arg(L, 1)->val.*coordinate).*part);
    return 1;
}

constexpr auto ecp2_get_xr = ecp2_get_coordinate<&kit::G2::x, &kit::Fp2::c0>;
constexpr auto ecp2_get_xi = ecp2_get_coordinate<&kit::G2::x, &kit::Fp2::c1>;
constexpr auto ecp2_get_yr = ecp2_get_coordinate<&kit::G2::y, &kit::Fp2::c0>;
constexpr auto ecp2_get_yi = ecp2_get_coordinate<&kit::G2::y, &kit::Fp2::c1>;
constexpr auto ecp2_get_zr = ecp2_get_coordinate<&kit::G2::z, &kit::Fp2::c0>;
constexpr auto ecp2_get_zi = ecp2_get_coordinate<&kit::G2::z, &kit::Fp2::c1>;

const luaL_Reg class_functions[] = {
    {"new", lua_new_ecp2},     {"generator", points::generator}, {"G", points::generator},
    {"mapit", points::mapit},  {"inf", points::infinity},        {"infinity", points::infinity},
    {"pair", ecp2_millerloop}, {"loop", ecp2_millerloop},        {"miller", ecp2_millerloop},
    {"ate", ecp2_millerloop},  {"multipair", ecp2_multipair},    {nullptr, nullptr},
};

const luaL_Reg methods[] = {
    {"affine", points::affine},
    {"negative", points::negative},
    {"isinf", points::isinf},
    {"isinfinity", points::isinf},
    {"octet", points::octet_of},
    {"xr", ecp2_get_xr},
    {"xi", ecp2_get_xi},
    {"yr", ecp2_get_yr},
    {"yi", ecp2_get_yi},
    {"zr", ecp2_get_zr},
    {"zi", ecp2_get_zi},
    {"add", points::add},
    {"__add", points::add},
    {"sub", points::sub},
    {"__sub", points::sub},
    {"eq", points::eq},
    {"__eq", points::eq},
    {"mul", points::mul},
    {"__mul", points::mul},
    {"__gc", points::destroy},
    {"__tostring", points::output},
    {nullptr, nullptr},
};

}  // namespace

// ---- Native services ----

ecp2 *ecp2_new(lua_State *L) {
    return pairing_new(L, kEcp2Class, ecp2{kCoordinateSize, kSerialisedLength, kit::g2_infinity()},
                       "Error allocating new ecp2 in ecp2_new");
}

ecp2 *ecp2_arg(lua_State *L, int i) {
    return inline_arg<ecp2>(L, i, kEcp2Class);
}

ecp2 *ecp2_dup(lua_State *L, const ecp2 *e) {
    return inline_dup<ecp2, ecp2_new>(L, e, "ecp2_dup");
}

int _ecp2_to_octet(octet *o, const ecp2 *e) {
    return points::to_octet(o, e);
}

int luaopen_ecp2(lua_State *L) {
    return open_pairing_class(L, kEcp2Class, class_functions, methods);
}
