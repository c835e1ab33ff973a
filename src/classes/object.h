// What every native class shares: the header in front of each object's body, the metatable
// lookup that opens a class on first use, and the creation, argument and copy functions of the
// classes whose value lives inline in the userdata (ECP, ECP2, FP12).
//
// An object is a full userdata laid out as an object_header followed by the class's body. The
// header carries the class's type tag and the object's state, so that a class can tell its own
// objects from anything else a script dresses up with its metatable, and a destroyed object from
// a live one. Every function below that creates an object may run the collector.
#pragma once

#include <cstddef>
#include <cstdint>

struct lua_State;

// A native class, as its objects and its openers know it.
struct kor_class {
    const char *type_name;      // the registry name of its metatable, "korrin." and the module
    const char *module;         // the name the module loader opens it under
    int (*open)(lua_State *L);  // the class opener
    uint32_t tag;               // the type tag in the header of each of its objects
};

// Type tags: four letters, so that a tag stands out in a memory dump.
inline constexpr uint32_t object_tag(const char (&name)[5]) {
    return uint32_t(uint8_t(name[0])) | uint32_t(uint8_t(name[1])) << 8 |
           uint32_t(uint8_t(name[2])) << 16 | uint32_t(uint8_t(name[3])) << 24;
}

enum class object_state : uint32_t {
    live = 0,       // created and not yet collected
    destroyed = 1,  // its collector has run: its content is gone
};

struct object_header {
    uint32_t tag;
    object_state state;
};

// Pushes the metatable of the class, opening the class first when nothing has required it yet:
// another class may create its objects before any script did.
void push_class_metatable(lua_State *L, const kor_class &c);

// Pushes a new object of the class whose body has size bytes, all zero, and returns the body.
// failure is the fixed text raised when the interpreter cannot give the memory.
void *object_push(lua_State *L, const kor_class &c, size_t size, const char *failure);
// As object_push, leaving the gap_bytes of the body at gap_at as the allocator gave them, for
// a caller that writes them before anything can read them.
void *object_push_unzeroed(lua_State *L, const kor_class &c, size_t size, size_t gap_at,
                           size_t gap_bytes, const char *failure);

// The body of the value at index i when it is an object of the class: its metatable, size and
// type tag are the class's (it may have been destroyed). Returns nullptr otherwise.
void *object_test(lua_State *L, int i, const kor_class &c, size_t size);

// As object_test, for a class whose bodies differ in size: fixed bytes at least, and what follows
// them is the class's to check.
void *object_test_sized(lua_State *L, int i, const kor_class &c, size_t fixed);

// As object_test, for a live object, raising the interpreter's argument error instead of
// returning nullptr: "<type name> expected" for any other value, "malformed <type name>" for a
// value that carries the metatable but is not one of the class's objects, and "destroyed <type
// name>" for an object whose collector has run.
void *object_check(lua_State *L, int i, const kor_class &c, size_t size);

// Raises "destroyed <type name>" for argument i when body (from object_test) was destroyed.
void object_refuse_destroyed(lua_State *L, int i, void *body, const kor_class &c);

// The first step of every collector function, with the body of argument 1 (from object_test):
// true, and the object marked destroyed, when the collector itself finalises a live object;
// false for an object already destroyed. A script that calls the function (through the method
// table or a metatable) gets an error instead: only the collector may destroy an object, since
// a native function may still be reading it.
bool object_collect(lua_State *L, void *body, const kor_class &c);

// The header in front of a body that object_push, object_test or object_check gave.
object_header *object_header_of(void *body);

// ---- Classes whose value lives inline in the userdata ----

template <typename T>
T *inline_new(lua_State *L, const kor_class &c, const T &initial, const char *failure) {
    auto *body = static_cast<T *>(object_push(L, c, sizeof(T), failure));
    *body = initial;
    return body;
}

template <typename T>
T *inline_arg(lua_State *L, int i, const kor_class &c) {
    return static_cast<T *>(object_check(L, i, c, sizeof(T)));
}

// Raises "NULL variable in <function>": an argument or a new object turned out missing.
[[noreturn]] void object_missing(lua_State *L, const char *function);

// Pushes a copy of src made by the class's own creator (which sets up what a new object needs
// besides its value); function names the caller for a missing src.
template <typename T, T *(*Make)(lua_State *)>
T *inline_dup(lua_State *L, const T *src, const char *function) {
    if (!src) object_missing(L, function);
    const T value = *src;  // read before creating: creation may run the collector
    T *copy = Make(L);
    *copy = value;
    return copy;
}
