// The layout of a table built by assignments, worked out on node numbers alone: the
// interpreter's insertion (a key in its main position, a colliding key moved to the last free
// node, the table doubled when none is left and its keys inserted again from the last node
// down) replayed step by step, then written into nodes allocated once.
#include "host/table_layout.h"

#include <cstring>

#include "host/memory.h"
#include "lauxlib.h"
#include "lobject.h"
#include "lstate.h"
#include "lstring.h"
#include "ltable.h"
#include "lua.h"

namespace {

unsigned power_of_two_for(unsigned n) {
    unsigned p = 1;
    while (p < n) p *= 2;
    return p;
}

// The value at stack index i (from the bottom of the current function), as the interpreter
// holds it.
const TValue *slot(lua_State *L, int i) {
    return L->ci->func + i;
}

// The hash that the interpreter's main position of a text key is taken from.
unsigned text_hash(const TValue *key) {
    TString *text = tsvalue(key);
    return ttisshrstring(key) ? text->hash : luaS_hashlongstr(text);
}

// Sets the n pairs from slot first on into the table at index t, in order, as assignments.
void assign_in_order(lua_State *L, int t, int first, int n) {
    for (int i = 0; i < n; i++) {
        lua_pushvalue(L, first + 2 * i);
        lua_pushvalue(L, first + 2 * i + 1);
        lua_rawset(L, t);
    }
}

// Whether the keys are the integers 1 to n, in order.
bool is_sequence(lua_State *L, int first, int n) {
    for (int i = 0; i < n; i++) {
        const TValue *key = slot(L, first + 2 * i);
        if (!ttisinteger(key) || ivalue(key) != i + 1) return false;
    }
    return true;
}

bool all_texts(lua_State *L, int first, int n) {
    for (int i = 0; i < n; i++)
        if (!ttisstring(slot(L, first + 2 * i))) return false;
    return true;
}

void *allocated(lua_State *L, size_t bytes) {
    void *p = kor_memory_alloc(bytes);
    if (!p) luaL_error(L, "%s", "not enough memory");
    return p;
}

}  // namespace

kor_text_table::kor_text_table(lua_State *L, int first, kor_layout_memo *memo)
    : L_(L), memo_(memo), first_(first) {
    hashes_ = inline_hashes_;
    hash_room_ = kInline;
}

kor_text_table::~kor_text_table() {
    if (hashes_ != inline_hashes_) kor_memory_free(hashes_);
    if (key_ && key_ != inline_[0] && key_ != inline_[1]) kor_memory_free(key_);
}

unsigned kor_text_table::main_position(int entry) const {
    return hashes_[entry] & (size_ - 1);
}

bool kor_text_table::same_key(int entry, int index) const {
    const TValue *a = slot(L_, first_ + 2 * entry), *b = slot(L_, index);
    if (ttisshrstring(a) && ttisshrstring(b)) return tsvalue(a) == tsvalue(b);
    return ttislngstring(a) && ttislngstring(b) && luaS_eqlngstr(tsvalue(a), tsvalue(b));
}

// A few keys are compared one by one; more are looked up in their layout.
bool kor_text_table::has(int index) const {
    if (!laid_out_) {
        for (int i = 0; i < count_; i++)
            if (same_key(i, lua_absindex(L_, index))) return true;
        return false;
    }
    if (size_ == 0) return false;
    const TValue *key = slot(L_, lua_absindex(L_, index));
    int n = static_cast<int>(text_hash(key) & (size_ - 1));
    for (;;) {
        if (key_[n] >= 0 && same_key(key_[n], lua_absindex(L_, index))) return true;
        if (next_[n] == 0) return false;
        n += next_[n];
    }
}

// The interpreter's search for a free node: downward from the last one found.
int kor_text_table::free_node() {
    while (lastfree_ > 0) {
        lastfree_--;
        if (key_[lastfree_] < 0) return static_cast<int>(lastfree_);
    }
    return -1;
}

// The interpreter's luaH_newkey for a key not yet in the table.
void kor_text_table::insert(int entry) {
    if (size_ == 0) {
        grow();
        insert(entry);
        return;
    }
    int mp = static_cast<int>(main_position(entry));
    if (key_[mp] >= 0) {
        const int f = free_node();
        if (f < 0) {
            grow();
            insert(entry);
            return;
        }
        int other = static_cast<int>(main_position(key_[mp]));
        if (other != mp) {
            while (other + next_[other] != mp) other += next_[other];
            next_[other] = f - other;
            key_[f] = key_[mp];
            next_[f] = next_[mp];
            if (next_[mp] != 0) {
                next_[f] += mp - f;
                next_[mp] = 0;
            }
        } else {
            if (next_[mp] != 0) next_[f] = mp + next_[mp] - f;
            next_[mp] = f - mp;
            mp = f;
        }
    }
    key_[mp] = entry;
    placed_++;
}

// The interpreter's rehash of a table of text keys: room for one more key than it holds,
// rounded up to a power of two, and every key inserted again from the last node down. (With
// room for one more, inserting them again never grows the table once more.)
void kor_text_table::grow() {
    const unsigned wanted = power_of_two_for(placed_ + 1);
    int *old_key = key_;
    const unsigned old_size = size_;
    if (wanted <= kInline) {
        key_ = key_ == inline_[0] ? inline_[1] : inline_[0];
    } else {
        key_ = static_cast<int *>(allocated(L_, 2 * sizeof(int) * wanted));
    }
    next_ = key_ + (wanted <= kInline ? kInline : wanted);
    for (unsigned i = 0; i < wanted; i++) {
        key_[i] = -1;
        next_[i] = 0;
    }
    size_ = lastfree_ = wanted;
    placed_ = 0;
    for (unsigned j = old_size; j-- > 0;)
        if (old_key[j] >= 0) insert(old_key[j]);
    if (old_key && old_key != inline_[0] && old_key != inline_[1]) kor_memory_free(old_key);
}

void kor_text_table::add() {
    if (static_cast<size_t>(count_) == hash_room_) {
        auto *grown = static_cast<unsigned *>(allocated(L_, 2 * sizeof(unsigned) * hash_room_));
        std::memcpy(grown, hashes_, sizeof(unsigned) * hash_room_);
        if (hashes_ != inline_hashes_) kor_memory_free(hashes_);
        hashes_ = grown;
        hash_room_ *= 2;
    }
    hashes_[count_] = text_hash(slot(L_, first_ + 2 * count_));
    count_++;
    if (laid_out_)
        insert(count_ - 1);
    else if (count_ > static_cast<int>(kInline))
        lay_out();
}

// Places the pairs so far, in order; those that follow are placed as they come.
void kor_text_table::lay_out() {
    for (int i = 0; i < count_; i++) insert(i);
    laid_out_ = true;
}

bool kor_text_table::take_memo() {
    if (!memo_ || memo_->count != count_) return false;
    for (int i = 0; i < count_; i++)
        if (memo_->hashes[i] != hashes_[i]) return false;
    key_ = inline_[0];
    next_ = key_ + kInline;
    size_ = memo_->size;
    lastfree_ = memo_->lastfree;
    std::memcpy(key_, memo_->key, sizeof(int) * size_);
    std::memcpy(next_, memo_->next, sizeof(int) * size_);
    return true;
}

void kor_text_table::keep_memo() {
    if (!memo_ || size_ > kInline) return;
    memo_->count = count_;
    memo_->size = size_;
    memo_->lastfree = lastfree_;
    std::memcpy(memo_->hashes, hashes_, sizeof(unsigned) * static_cast<size_t>(count_));
    std::memcpy(memo_->key, key_, sizeof(int) * size_);
    std::memcpy(memo_->next, next_, sizeof(int) * size_);
}

// The nodes allocated once and the keys placed, then the values assigned to the keys in
// place, which allocates nothing (so no collection sees a key without its value).
void kor_text_table::push() {
    lua_State *L = L_;
    if (count_ == 0) {
        lua_createtable(L, 0, 0);
        return;
    }
    if (!laid_out_ && !take_memo()) {
        lay_out();
        keep_memo();
    }
    // The table is made without the collector's step that lua_createtable takes once it is
    // made: nothing can run between its making and its filling, so the collector has not
    // marked it and its keys and values need no barrier. (An emergency collection while its
    // nodes are allocated finds it on the stack and leaves it unmarked too.)
    Table *t = luaH_new(L);
    sethvalue2s(L, L->top, t);
    L->top++;
    luaH_resize(L, t, 0, size_);
    for (unsigned j = 0; j < size_; j++) {
        Node *node = gnode(t, j);
        if (key_[j] >= 0) {
            setnodekey(L, &node->i_key, slot(L, first_ + 2 * key_[j]));
            setobj2t(L, gval(node), slot(L, first_ + 2 * key_[j] + 1));
        }
        gnext(node) = next_[j];
    }
    t->lastfree = gnode(t, lastfree_);
    invalidateTMcache(t);
    lua_replace(L, first_);
    lua_settop(L, first_);
}

void kor_push_assigned(lua_State *L, int n, kor_layout_memo *memo) {
    const int first = lua_gettop(L) - 2 * n + 1;
    if (n > 0 && all_texts(L, first, n)) {
        kor_text_table built(L, first, memo);
        for (int i = 0; i < n; i++) built.add();
        built.push();
        return;
    }
    if (n > 0 && is_sequence(L, first, n))
        lua_createtable(L, static_cast<int>(power_of_two_for(static_cast<unsigned>(n))), 0);
    else
        lua_createtable(L, 0, 0);
    assign_in_order(L, lua_gettop(L), first, n);
    if (n == 0) return;
    lua_replace(L, first);
    lua_settop(L, first);
}
