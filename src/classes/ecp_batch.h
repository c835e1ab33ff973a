// ECP.octets: the byte forms of many G1 points at once, converted to affine form together.
#pragma once

struct lua_State;

// ECP.octets(points): for an array of ECP, a new array of their octets (the compressed form, or
// 0x7F 0x7F for the point at infinity), the same bytes each point's octet() gives, with one field
// inversion for the whole array. For public points: the conversion takes variable time.
int ecp_octets(lua_State *L);
