// The objects that wait for finalization, read from the interpreter's lists:
// a teardown runs a full collection, in protected mode, only when one of
// them has a finalizer written in Lua, whose errors it reports.
#include "host/finalizers.h"

#include "lobject.h"
#include "lstate.h"
#include "ltable.h"
#include "ltm.h"

namespace {

Table *metatable_of(GCObject *o) {
    if (o->tt == LUA_TTABLE) return gco2t(o)->metatable;
    if (o->tt == LUA_TUSERDATA) return gco2u(o)->metatable;
    return nullptr;
}

bool finalized_in_lua(global_State *g, GCObject *o) {
    Table *mt = metatable_of(o);
    if (!mt) return false;
    const TValue *gc = luaH_getshortstr(mt, g->tmname[TM_GC]);
    return ttisLclosure(gc);
}

bool any_in_lua(global_State *g, GCObject *list) {
    for (GCObject *o = list; o; o = o->next)
        if (finalized_in_lua(g, o)) return true;
    return false;
}

}  // namespace

bool kor_has_script_finalizers(lua_State *L) {
    global_State *g = G(L);
    return any_in_lua(g, g->finobj) || any_in_lua(g, g->tobefnz);
}
