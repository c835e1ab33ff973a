# Builds the Lua 5.3.6 interpreter from its pristine source tarball, compiled
# as C++ so that script errors unwind native destructors. Hooks are woven into
# copies of the sources: the string-hash seed comes from the run's generator,
# freed strings can be overwritten and freed userdata are cleared before their
# memory is released, the
# collector counts the objects it finalizes, the loader of precompiled chunks
# copies fields straight out of its buffer, every step of the pattern matcher
# counts toward a run's instruction bound, finalizers keep the count hook of
# that bound, object keys hash and print without their host address, and
# writes to the tables the heap guard found whole are noted.

set(KORRIN_LUA_DIR ${CMAKE_BINARY_DIR}/lua)
set(LUA_SRC ${KORRIN_LUA_DIR}/lua-5.3.6/src)

if(NOT EXISTS ${LUA_SRC}/lua.h)
    execute_process(
        COMMAND ${CMAKE_SOURCE_DIR}/build/fetch-lua.sh ${KORRIN_LUA_DIR}
        OUTPUT_VARIABLE lua_tarball
        OUTPUT_STRIP_TRAILING_WHITESPACE
        RESULT_VARIABLE fetch_status)
    if(NOT fetch_status EQUAL 0)
        message(FATAL_ERROR "could not obtain the Lua 5.3.6 source (set KORRIN_LUA_TARBALL=/path)")
    endif()
    file(ARCHIVE_EXTRACT INPUT ${lua_tarball} DESTINATION ${KORRIN_LUA_DIR})
endif()

# In the text held by the variable var (the source file), replaces the text
# from by the text to; the text from must be there.
function(korrin_lua_replace var file from to)
    string(FIND "${${var}}" "${from}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "Lua source ${file} does not have the expected shape")
    endif()
    string(REPLACE "${from}" "${to}" text "${${var}}")
    set(${var} "${text}" PARENT_SCOPE)
endfunction()

# The sources this configuration patches (written to patched/), which the
# build compiles in place of the pristine ones.
set(KORRIN_LUA_PATCHED "")

# Sets text to the source file as patched so far: what this configuration
# wrote of it, else the pristine source.
macro(korrin_lua_read file)
    if(${file} IN_LIST KORRIN_LUA_PATCHED)
        file(READ ${KORRIN_LUA_DIR}/patched/${file} text)
    else()
        file(READ ${LUA_SRC}/${file} text)
    endif()
endmacro()

# Writes patched/<file>: prefix (declarations of the host's hooks it calls),
# then text.
macro(korrin_lua_write file prefix)
    file(WRITE ${KORRIN_LUA_DIR}/patched/${file} "${prefix}${text}")
    if(NOT ${file} IN_LIST KORRIN_LUA_PATCHED)
        list(APPEND KORRIN_LUA_PATCHED ${file})
    endif()
endmacro()

# Patches file with the text from replaced by the text to.
function(korrin_patch_lua file from to)
    korrin_lua_read(${file})
    korrin_lua_replace(text ${file} "${from}" "${to}")
    korrin_lua_write(${file} "")
    set(KORRIN_LUA_PATCHED ${KORRIN_LUA_PATCHED} PARENT_SCOPE)
endfunction()

korrin_lua_read(lstate.c)
korrin_lua_replace(text lstate.c
    "  g->seed = makeseed(L);"
    "  g->seed = kor_lua_hash_seed(); (void)makeseed;")
korrin_lua_write(lstate.c "unsigned int kor_lua_hash_seed(void);\n")

# The collector counts the objects it hands to their finalizers: after a full
# collection that finalized nothing, a second one could free nothing.
korrin_lua_read(lgc.c)
korrin_lua_replace(text lgc.c
    "      luaS_remove(L, gco2ts(o));  /* remove it from hash table */"
    "      kor_lua_wipe_string(getstr(gco2ts(o)), gco2ts(o)->shrlen);\n      luaS_remove(L, gco2ts(o));  /* remove it from hash table */")
korrin_lua_replace(text lgc.c
    "      luaM_freemem(L, o, sizelstring(gco2ts(o)->u.lnglen));"
    "      kor_lua_wipe_string(getstr(gco2ts(o)), gco2ts(o)->u.lnglen);\n      luaM_freemem(L, o, sizelstring(gco2ts(o)->u.lnglen));")
# The memory of every userdata is cleared before it goes back: native objects hold keys,
# scalars and points inline, whether or not their class has a collector function.
korrin_lua_replace(text lgc.c
    "    case LUA_TUSERDATA: luaM_freemem(L, o, sizeudata(gco2u(o))); break;"
    "    case LUA_TUSERDATA:\n      kor_lua_wipe_userdata(getudatamem(gco2u(o)), gco2u(o)->len);\n      luaM_freemem(L, o, sizeudata(gco2u(o))); break;")
korrin_lua_replace(text lgc.c
    "  setgcovalue(L, &v, udata2finalize(g));"
    "  kor_lua_count_finalized();\n  setgcovalue(L, &v, udata2finalize(g));")
# Finalizers keep the count hook, so that a run's instruction bound holds
# inside them too: a script's finalizer is script code like any other.
korrin_lua_replace(text lgc.c
    "    L->allowhook = 0;  /* stop debug hooks during GC metamethod */"
    "    /* hooks stay on: the instruction bound is a count hook */")
# Closing an interpreter whose manager forgets the run's blocks at once
# clears every userdata as freeing does and leaves the blocks to the manager.
# The host allows it only without memory wiping, when freed strings are not
# overwritten.
korrin_lua_replace(text lgc.c
    "void luaC_freeallobjects (lua_State *L) {"
    "static void forgetwholelist (GCObject *o) {\n  for (; o != NULL; o = o->next)\n    if (o->tt == LUA_TUSERDATA)\n      kor_lua_wipe_userdata(getudatamem(gco2u(o)), gco2u(o)->len);\n}\n\n\nvoid luaC_freeallobjects (lua_State *L) {")
korrin_lua_replace(text lgc.c
    "  sweepwholelist(L, &g->finobj);\n  sweepwholelist(L, &g->allgc);\n  sweepwholelist(L, &g->fixedgc);  /* collect fixed objects */\n"
    "  if (kor_lua_release_in_bulk()) {\n    forgetwholelist(g->finobj);\n    forgetwholelist(g->allgc);\n    forgetwholelist(g->fixedgc);\n    g->finobj = g->allgc = g->fixedgc = NULL;\n    g->strt.nuse = 0;\n    return;\n  }\n  sweepwholelist(L, &g->finobj);\n  sweepwholelist(L, &g->allgc);\n  sweepwholelist(L, &g->fixedgc);  /* collect fixed objects */\n")
korrin_lua_write(lgc.c "#include <stddef.h>\nvoid kor_lua_wipe_string(char *s, size_t len);\nvoid kor_lua_wipe_userdata(void *p, size_t len);\nvoid kor_lua_count_finalized(void);\nint kor_lua_release_in_bulk(void);\n")

# Loading a precompiled chunk reads many small fields from one buffer: they
# are copied straight out of it when it holds them, as the general reader
# would copy them.
korrin_lua_read(lundump.c)
korrin_lua_replace(text lundump.c
    "static void LoadBlock (LoadState *S, void *b, size_t size) {\n  if (luaZ_read(S->Z, b, size) != 0)"
    "static void LoadBlock (LoadState *S, void *b, size_t size) {\n  if (S->Z->n >= size) {\n    memcpy(b, S->Z->p, size);\n    S->Z->n -= size;\n    S->Z->p += size;\n    return;\n  }\n  if (luaZ_read(S->Z, b, size) != 0)")
korrin_lua_write(lundump.c "")

# Library functions whose work grows with their arguments count it against
# the bound as they start: repetitions, search positions of a plain find,
# values returned, elements moved, shifted, compared or joined.
set(KORRIN_WORK_DECL "struct lua_State;\nvoid kor_count_work(struct lua_State *L, unsigned long long units);\n")
korrin_lua_read(lstrlib.c)
korrin_lua_replace(text lstrlib.c
    "  if (ms->matchdepth-- == 0)"
    "  kor_lua_match_step(ms->L);\n  if (ms->matchdepth-- == 0)")
korrin_lua_replace(text lstrlib.c
    "    size_t totallen = (size_t)n * l + (size_t)(n - 1) * lsep;\n"
    "    size_t totallen = (size_t)n * l + (size_t)(n - 1) * lsep;\n    kor_count_work(L, (unsigned long long)n + totallen / 1024);\n")
korrin_lua_replace(text lstrlib.c
    "  n = (int)(pose -  posi) + 1;\n"
    "  n = (int)(pose -  posi) + 1;\n  kor_count_work(L, (unsigned long long)n);\n")
korrin_lua_replace(text lstrlib.c
    "static const char *lmemfind (const char *s1, size_t l1,"
    "static const char *lmemfind (lua_State *L, const char *s1, size_t l1,")
korrin_lua_replace(text lstrlib.c
    "      init++;   /* 1st char is already checked */"
    "      kor_count_work(L, 1 + l2 / 1024);\n      init++;   /* 1st char is already checked */")
korrin_lua_replace(text lstrlib.c
    "lmemfind(s + init - 1,"
    "lmemfind(L, s + init - 1,")
# Each replacement of a substitution copies its text.
korrin_lua_replace(text lstrlib.c
    "  const char *news = lua_tolstring(L, 3, &l);\n"
    "  const char *news = lua_tolstring(L, 3, &l);\n  kor_count_work(L, (unsigned long long)(l / 1024));\n")
korrin_lua_replace(text lstrlib.c
    "  luaL_addvalue(b);  /* add result to accumulator */"
    "  kor_count_work(L, (unsigned long long)(lua_rawlen(L, -1) / 1024));\n  luaL_addvalue(b);  /* add result to accumulator */")
korrin_lua_write(lstrlib.c "struct lua_State;\nvoid kor_lua_match_step(struct lua_State *L);\n${KORRIN_WORK_DECL}")

korrin_lua_read(ltablib.c)
korrin_lua_replace(text ltablib.c
    "      for (i = e; i > pos; i--) {  /* move up elements */"
    "      kor_count_work(L, (unsigned long long)(e - pos));\n      for (i = e; i > pos; i--) {  /* move up elements */")
korrin_lua_replace(text ltablib.c
    "  for ( ; pos < size; pos++) {"
    "  if (pos < size) kor_count_work(L, (unsigned long long)(size - pos));\n  for ( ; pos < size; pos++) {")
korrin_lua_replace(text ltablib.c
    "    n = e - f + 1;  /* number of elements to move */"
    "    n = e - f + 1;  /* number of elements to move */\n    kor_count_work(L, (unsigned long long)n);")
korrin_lua_replace(text ltablib.c
    "  for (; i < last; i++) {"
    "  if (i < last) kor_count_work(L, (unsigned long long)(last - i));\n  for (; i < last; i++) {")
korrin_lua_replace(text ltablib.c
    "  n = (lua_Unsigned)e - i;  /* number of elements minus 1 (avoid overflows) */"
    "  n = (lua_Unsigned)e - i;  /* number of elements minus 1 (avoid overflows) */\n  kor_count_work(L, (unsigned long long)n + 1);")
korrin_lua_replace(text ltablib.c
    "static int sort_comp (lua_State *L, int a, int b) {"
    "static int sort_comp (lua_State *L, int a, int b) {\n  kor_count_work(L, 1);")
korrin_lua_write(ltablib.c "${KORRIN_WORK_DECL}")

# A long string costs a copy of its bytes; a vararg list a copy of its values;
# a collection the walk over the heap.
korrin_lua_read(lstring.c)
korrin_lua_replace(text lstring.c
    "TString *luaS_createlngstrobj (lua_State *L, size_t l) {\n"
    "TString *luaS_createlngstrobj (lua_State *L, size_t l) {\n  kor_count_work(L, (unsigned long long)(l / 1024));\n")
korrin_lua_write(lstring.c "${KORRIN_WORK_DECL}")
korrin_lua_read(lvm.c)
korrin_lua_replace(text lvm.c
    "        int n = cast_int(base - ci->func) - cl->p->numparams - 1;\n"
    "        int n = cast_int(base - ci->func) - cl->p->numparams - 1;\n        kor_count_work(L, (unsigned long long)(n > 0 ? n / 64 : 0));\n")
korrin_lua_write(lvm.c "${KORRIN_WORK_DECL}")
korrin_lua_read(lbaselib.c)
korrin_lua_replace(text lbaselib.c
    "  int o = optsnum[luaL_checkoption(L, 1, \"collect\", opts)];\n"
    "  int o = optsnum[luaL_checkoption(L, 1, \"collect\", opts)];\n  if (o == LUA_GCCOLLECT || o == LUA_GCSTEP) kor_count_work(L, (unsigned long long)lua_gc(L, LUA_GCCOUNT, 0));\n")
korrin_lua_write(lbaselib.c "${KORRIN_WORK_DECL}")

# Coroutines share the run's count: what a coroutine ran since its count hook
# last fired is counted when it yields or ends, and a resumer past the bound
# stops at its next instruction.
korrin_lua_read(ldo.c)
korrin_lua_replace(text ldo.c
    "  L->nny = oldnny;  /* restore 'nny' */\n  L->nCcalls--;"
    "  if (L->hookmask & LUA_MASKCOUNT) {\n    int past = kor_lua_count_instructions((unsigned long long)(L->basehookcount - L->hookcount));\n    L->hookcount = L->basehookcount;\n    if (past && from && (from->hookmask & LUA_MASKCOUNT)) from->hookcount = 1;\n  }\n  L->nny = oldnny;  /* restore 'nny' */\n  L->nCcalls--;")
korrin_lua_write(ldo.c "int kor_lua_count_instructions(unsigned long long n);\n")

# Objects as table keys hash by their offset in the run's pool (by a stable
# offset elsewhere), so that a seeded run traverses such tables in one order;
# printed objects show a value that gives their address away to no one.
korrin_patch_lua(ltable.c
    "#define hashpointer(t,p)	hashmod(t, point2uint(p))"
    "#define hashpointer(t,p)	hashmod(t, kor_lua_pointer_hash((size_t)(p)))")
korrin_lua_read(ltable.c)
korrin_lua_write(ltable.c "#include <stddef.h>\nunsigned int kor_lua_pointer_hash(size_t p);\n")
korrin_patch_lua(lauxlib.c
    "lua_pushfstring(L, \"%s: %p\", kind, lua_topointer(L, idx));"
    "lua_pushfstring(L, \"%s: %p\", kind, kor_lua_visible_pointer(lua_topointer(L, idx)));")
korrin_lua_read(lauxlib.c)
korrin_lua_write(lauxlib.c "const void *kor_lua_visible_pointer(const void *p);\n")

# A lead byte announcing more than three continuation bytes (F8 to FF) is
# refused before its bits are shifted past the width of the integer.
korrin_lua_read(lutf8lib.c)
korrin_lua_replace(text lutf8lib.c
    "    res |= ((c & 0x7F) << (count * 5));  /* add first byte */"
    "    if (count > 3) return NULL;  /* no code point has that many bytes */\n    res |= ((c & 0x7F) << (count * 5));  /* add first byte */")
# The length of a text walks it; code points are values returned.
korrin_lua_replace(text lutf8lib.c
    "  while (posi <= posj) {\n    const char *s1 = utf8_decode(s + posi, NULL);"
    "  if (posi <= posj) kor_count_work(L, (unsigned long long)(posj - posi) / 1024);\n  while (posi <= posj) {\n    const char *s1 = utf8_decode(s + posi, NULL);")
korrin_lua_replace(text lutf8lib.c
    "  n = (int)(pose -  posi) + 1;\n"
    "  n = (int)(pose -  posi) + 1;\n  kor_count_work(L, (unsigned long long)n);\n")
korrin_lua_write(lutf8lib.c "${KORRIN_WORK_DECL}")

# Writes to the tables of ACK as the heap guard last found them whole are
# noted, so that the next guard walks only what a statement changed: such a
# table carries bit 7 of its flags (a bit the metamethod cache leaves
# unused), and a write to it, or a new metatable, clears the bit and tells
# the host. A new table starts without it.
set(KORRIN_TRACK_DECL "void kor_lua_tracked_write(void);\n#define KOR_TRACKED 0x80\n#define kor_note_write(t) ((t)->flags & KOR_TRACKED ? ((t)->flags &= (lu_byte)~KOR_TRACKED, kor_lua_tracked_write()) : (void)0)\n")
set(KORRIN_FASTSET "#undef luaV_fastset\n#define luaV_fastset(L,t,k,slot,f,v) (!ttistable(t) ? (slot = NULL, 0) : (slot = f(hvalue(t), k), ttisnil(slot) ? 0 : (kor_note_write(hvalue(t)), luaC_barrierback(L, hvalue(t), v), setobj2t(L, cast(TValue *,slot), v), 1)))\n")
korrin_lua_read(ltable.c)
korrin_lua_replace(text ltable.c
    "  t->flags = cast_byte(~0);"
    "  t->flags = cast_byte(~KOR_TRACKED);")
korrin_lua_replace(text ltable.c
    "TValue *luaH_set (lua_State *L, Table *t, const TValue *key) {\n"
    "TValue *luaH_set (lua_State *L, Table *t, const TValue *key) {\n  kor_note_write(t);\n")
korrin_lua_replace(text ltable.c
    "void luaH_setint (lua_State *L, Table *t, lua_Integer key, TValue *value) {\n"
    "void luaH_setint (lua_State *L, Table *t, lua_Integer key, TValue *value) {\n  kor_note_write(t);\n")
korrin_lua_replace(text ltable.c "#include \"ltable.h\"\n" "#include \"ltable.h\"\n${KORRIN_TRACK_DECL}")
korrin_lua_write(ltable.c "")
korrin_lua_read(lvm.c)
korrin_lua_replace(text lvm.c "#include \"lvm.h\"\n" "#include \"lvm.h\"\n${KORRIN_TRACK_DECL}${KORRIN_FASTSET}")
korrin_lua_replace(text lvm.c
    "        setobj2t(L, cast(TValue *, slot), val);  /* set its new value */\n        invalidateTMcache(h);"
    "        kor_note_write(h);\n        setobj2t(L, cast(TValue *, slot), val);  /* set its new value */\n        invalidateTMcache(h);")
korrin_lua_write(lvm.c "")
korrin_lua_read(lapi.c)
korrin_lua_replace(text lapi.c "#include \"lvm.h\"\n" "#include \"lvm.h\"\n${KORRIN_TRACK_DECL}${KORRIN_FASTSET}")
korrin_lua_replace(text lapi.c
    "    case LUA_TTABLE: {\n      hvalue(obj)->metatable = mt;"
    "    case LUA_TTABLE: {\n      kor_note_write(hvalue(obj));\n      hvalue(obj)->metatable = mt;")
korrin_lua_write(lapi.c "")

set(LUA_CORE lapi lcode lctype ldebug ldo ldump lfunc lgc llex lmem lobject lopcodes
    lparser lstate lstring ltable ltm lundump lvm lzio lauxlib lbaselib lbitlib lcorolib
    ldblib lmathlib lstrlib ltablib lutf8lib)
set(lua_sources)
foreach(unit ${LUA_CORE})
    if(${unit}.c IN_LIST KORRIN_LUA_PATCHED)
        list(APPEND lua_sources ${KORRIN_LUA_DIR}/patched/${unit}.c)
    else()
        list(APPEND lua_sources ${LUA_SRC}/${unit}.c)
    endif()
endforeach()
set_source_files_properties(${lua_sources} PROPERTIES LANGUAGE CXX)

add_library(korrin_lua OBJECT ${lua_sources})
target_include_directories(korrin_lua SYSTEM PUBLIC ${LUA_SRC})
target_compile_definitions(korrin_lua PUBLIC LUA_32BITS LUA_COMPAT_BITLIB)
# Lua keeps its own warning level; our -Werror does not apply to it.
target_compile_options(korrin_lua PRIVATE -x c++ -w)
