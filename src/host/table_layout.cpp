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

// The nodes of at most three tables are alive at once: the table being grown, the grown one,
// and one that growing it again makes (its keys are fewer than the grown table's nodes).
constexpr int kGenerations = 3;
// Tables of up to this many nodes are worked out on the stack.
constexpr unsigned kInlineNodes = 64;

// Room for the node numbers of kGenerations tables of up to most nodes each: on the stack
// when small, else from the run's memory manager.
class node_space {
   public:
    explicit node_space(unsigned most) : most_(most) {
        const size_t ints = size_t(2) * kGenerations * most;
        data_ = most <= kInlineNodes ? inline_
                                     : static_cast<int *>(kor_memory_alloc(sizeof(int) * ints));
    }
    node_space(const node_space &) = delete;
    node_space &operator=(const node_space &) = delete;
    ~node_space() {
        if (data_ != inline_) kor_memory_free(data_);
    }
    bool usable() const { return data_ != nullptr; }
    // The keys and the chain offsets of generation g.
    int *keys(int g) { return data_ + size_t(2 * g) * most_; }
    int *nexts(int g) { return data_ + size_t(2 * g + 1) * most_; }

   private:
    unsigned most_;
    int inline_[2 * kGenerations * kInlineNodes];
    int *data_;
};

// The hash part of the table being built: for each node the key in it (an entry number, or
// -1) and the offset to the next node of its chain, as in the interpreter's nodes.
struct layout {
    const unsigned *hash;  // of each entry's key
    node_space &space;
    int generation = -1;  // whose arrays the table uses; -1 while it has only the empty node
    bool in_use[kGenerations] = {};
    unsigned size = 0;
    unsigned lastfree = 0;
    unsigned count = 0;
    int *key = nullptr;
    int *next = nullptr;

    unsigned main_position(int entry) const { return hash[entry] & (size - 1); }

    // The interpreter's search for a free node: downward from the last one found.
    int free_node() {
        while (lastfree > 0) {
            lastfree--;
            if (key[lastfree] < 0) return static_cast<int>(lastfree);
        }
        return -1;
    }

    // The interpreter's luaH_newkey for a key not yet in the table.
    void insert(int entry) {
        if (size == 0) {
            grow();
            insert(entry);
            return;
        }
        int mp = static_cast<int>(main_position(entry));
        if (key[mp] >= 0) {
            const int f = free_node();
            if (f < 0) {
                grow();
                insert(entry);
                return;
            }
            int other = static_cast<int>(main_position(key[mp]));
            if (other != mp) {
                while (other + next[other] != mp) other += next[other];
                next[other] = f - other;
                key[f] = key[mp];
                next[f] = next[mp];
                if (next[mp] != 0) {
                    next[f] += mp - f;
                    next[mp] = 0;
                }
            } else {
                if (next[mp] != 0) next[f] = mp + next[mp] - f;
                next[mp] = f - mp;
                mp = f;
            }
        }
        key[mp] = entry;
        count++;
    }

    // The interpreter's rehash of a table of text keys: room for one more key than it holds,
    // rounded up to a power of two, and every key inserted again from the last node down.
    void grow() {
        unsigned wanted = 1;
        while (wanted < count + 1) wanted *= 2;
        const int old = generation;
        const int *old_key = key;
        const unsigned old_size = size;
        int g = 0;
        while (in_use[g]) g++;
        in_use[g] = true;
        generation = g;
        key = space.keys(g);
        next = space.nexts(g);
        for (unsigned i = 0; i < wanted; i++) {
            key[i] = -1;
            next[i] = 0;
        }
        size = lastfree = wanted;
        count = 0;
        for (unsigned j = old_size; j-- > 0;)
            if (old_key[j] >= 0) insert(old_key[j]);
        if (old >= 0) in_use[old] = false;
    }
};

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

// Pushes the table of the n pairs of text keys from slot first on: their layout worked out,
// the nodes allocated once and the keys placed, then the values assigned to the keys in
// place, which allocates nothing (so no collection sees a key without its value). False,
// pushing nothing, when the memory has no room for the work.
bool push_text_keyed(lua_State *L, int first, int n) {
    const unsigned most = power_of_two_for(static_cast<unsigned>(n));
    node_space space(most);
    unsigned inline_hashes[kInlineNodes];
    unsigned *hashes = n <= static_cast<int>(kInlineNodes)
                           ? inline_hashes
                           : static_cast<unsigned *>(kor_memory_alloc(sizeof(unsigned) * n));
    if (!space.usable() || !hashes) {
        if (hashes && hashes != inline_hashes) kor_memory_free(hashes);
        return false;
    }
    for (int i = 0; i < n; i++) hashes[i] = text_hash(slot(L, first + 2 * i));
    layout built{hashes, space};
    for (int i = 0; i < n; i++) built.insert(i);
    if (hashes != inline_hashes) kor_memory_free(hashes);
    lua_createtable(L, 0, static_cast<int>(built.size));
    auto *t = static_cast<Table *>(const_cast<void *>(lua_topointer(L, -1)));
    for (unsigned j = 0; j < built.size; j++) {
        Node *node = gnode(t, j);
        if (built.key[j] >= 0) setnodekey(L, &node->i_key, slot(L, first + 2 * built.key[j]));
        gnext(node) = built.next[j];
    }
    t->lastfree = gnode(t, built.lastfree);
    assign_in_order(L, lua_gettop(L), first, n);
    return true;
}

}  // namespace

void kor_push_assigned(lua_State *L, int n) {
    const int first = lua_gettop(L) - 2 * n + 1;
    if (n > 0 && is_sequence(L, first, n)) {
        lua_createtable(L, static_cast<int>(power_of_two_for(static_cast<unsigned>(n))), 0);
        assign_in_order(L, lua_gettop(L), first, n);
    } else if (n == 0 || !all_texts(L, first, n) || !push_text_keyed(L, first, n)) {
        lua_createtable(L, 0, 0);
        assign_in_order(L, lua_gettop(L), first, n);
    }
    if (n == 0) return;
    lua_replace(L, first);
    lua_settop(L, first);
}
