// The class functions and methods that ECP (G1) and ECP2 (G2) share, written once over the
// group. A group record names the class's object, its kit value and the kit's operations on it:
//
//   object, value           the userdata body and the kit's point type
//   kClass                  the class record (its module name names it in the wipe's trace)
//   kClassName              "ECP" or "ECP2", as messages name the class
//   kOctetCapacity          the capacity of the OCTET a point is written into
//   kMaxBytes               the length of the point's longest byte form
//   kDoubleScalar           the refusal of a double-size BIG as a scalar
//   make, arg               the class's ecp_new / ecp_arg
//   in_subgroup, mark       whether a point is known to lie in the subgroup of order r, and
//                           recording it; a group whose every point lies there says so always
//   infinity, generator, is_infinity, is_affine, eq, add, sub, neg, affine, to_bytes
//   mul(p, k, in_subgroup)  [k]p, by the multiplication that suits the subgroup flag
//   map(out, h)             the hash map of a 64-byte h; false when it finds no point
//   kTracesMap              whether mapit logs the debug line of the hash's length
//   kEqNormalises           whether eq leaves both points in affine form, for a class whose
//                           methods read the stored coordinates as they are
//
// Multiplication by a BIG is constant time in the scalar; the rest works on public points.
#pragma once

#include <cstddef>
#include <cstdint>

#include "classes/octet.h"
#include "classes/pairing_class.h"
#include "host/context.h"
#include "host/log.h"
#include "lua.h"

template <typename Group>
struct point_class {
    using object = typename Group::object;
    using value = typename Group::value;

    static object *push(lua_State *L, const value &v, bool in_subgroup) {
        object *o = Group::make(L);
        o->val = v;
        Group::mark(o, in_subgroup);
        return o;
    }

    static int infinity(lua_State *L) {
        push(L, Group::infinity(), true);
        return 1;
    }

    static int generator(lua_State *L) {
        push(L, Group::generator(), true);
        return 1;
    }

    static int isinf(lua_State *L) {
        lua_pushboolean(L, Group::is_infinity(Group::arg(L, 1)->val) != 0);
        return 1;
    }

    // Normalises the point to affine form in place, which changes not its value; a point already
    // affine (Z = 1) is left as it is, which spares an inversion.
    static void normalise(object *o) {
        if (!Group::is_affine(o->val)) o->val = Group::affine(o->val);
    }

    // The comparison itself works on projective coordinates and needs no inversion.
    static int eq(lua_State *L) {
        object *a = Group::arg(L, 1);
        object *b = Group::arg(L, 2);
        if constexpr (Group::kEqNormalises) {
            normalise(a);
            normalise(b);
        }
        lua_pushboolean(L, Group::eq(a->val, b->val) != 0);
        return 1;
    }

    // The hash map, onto the subgroup of order r.
    static int mapit(lua_State *L) {
        const point_bytes h = hash_arg(L, 1, Group::kClassName);
        if constexpr (Group::kTracesMap)
            func(L, "mapit on o->len %u", static_cast<unsigned>(h.len));
        value p;
        if (!Group::map(p, h.data))
            lerror(L, "%s.mapit(): no point found for this hash", Group::kClassName);
        push(L, p, true);
        return 1;
    }

    static int add(lua_State *L) {
        const object *a = Group::arg(L, 1);
        const object *b = Group::arg(L, 2);
        push(L, Group::add(a->val, b->val), Group::in_subgroup(a) && Group::in_subgroup(b));
        return 1;
    }

    static int sub(lua_State *L) {
        const object *a = Group::arg(L, 1);
        const object *b = Group::arg(L, 2);
        push(L, Group::sub(a->val, b->val), Group::in_subgroup(a) && Group::in_subgroup(b));
        return 1;
    }

    static int mul(lua_State *L) {
        const object *p = Group::arg(L, 1);
        const big_scalar k(L, 2, Group::kDoubleScalar);
        push(L, Group::mul(p->val, k.value, Group::in_subgroup(p)), Group::in_subgroup(p));
        return 1;
    }

    static int affine(lua_State *L) {
        const object *p = Group::arg(L, 1);
        push(L, Group::affine(p->val), Group::in_subgroup(p));
        return 1;
    }

    static int negative(lua_State *L) {
        const object *p = Group::arg(L, 1);
        push(L, Group::neg(p->val), Group::in_subgroup(p));
        return 1;
    }

    // Writes the point's byte form (0x7F 0x7F for the point at infinity) into o. Returns 0, or
    // 1 when an argument is missing or o's capacity is too small (o is then unchanged).
    static int to_octet(octet *o, const object *p) {
        if (!p) return 1;
        uint8_t bytes[Group::kMaxBytes];
        return point_bytes_to_octet(o, bytes, Group::to_bytes(bytes, p->val));
    }

    static int octet_of(lua_State *L) {
        const object *p = Group::arg(L, 1);
        octet *o = o_new(L, Group::kOctetCapacity);
        to_octet(o, p);
        return 1;
    }

    // The collector function: with wiping on, the point is overwritten and loses its flag.
    static int destroy(lua_State *L) {
        auto *o = static_cast<object *>(pairing_collected(L, Group::kClass, sizeof(object)));
        if (!o) return 0;
        func(L, "   %s wipe", Group::kClass.module);
        pairing_wipe(&o->val, sizeof o->val);
        Group::mark(o, false);
        return 0;
    }

    static int output(lua_State *L) {
        uint8_t bytes[Group::kMaxBytes];
        const size_t len = Group::to_bytes(bytes, Group::arg(L, 1)->val);
        push_point_hex(L, bytes, len);
        return 1;
    }
};
