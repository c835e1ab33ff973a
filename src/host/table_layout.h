// Tables built in one step exactly as assigning their entries one by one builds them. Such a
// table grows by doubling: a dictionary of five keys allocates and fills its nodes four times
// over. Native code that makes many tables (the JSON decoder, the table walks) instead
// works out where each key would end up, allocates the nodes once and places the keys there:
// the same nodes in the same places, so next visits the keys in the same order and later
// assignments grow the table as they would have.
#pragma once

struct lua_State;

// Pops the n pairs on top of the stack (a key, then its value; no key twice, no nil key or
// value) and pushes the table that assigning them in that order to an empty table builds.
// The caller makes room for three more slots.
void kor_push_assigned(lua_State *L, int n);
