// Tables built in one step exactly as assigning their entries one by one builds them. Such a
// table grows by doubling: a dictionary of five keys allocates and fills its nodes four times
// over. Native code that makes many tables (the JSON decoder, the table walks) instead
// works out where each key would end up, allocates the nodes once and places the keys there:
// the same nodes in the same places, so next visits the keys in the same order and later
// assignments grow the table as they would have.
#pragma once

#include <cstddef>

struct lua_State;

// The layout of the last small table a builder worked out, kept by the caller for the next
// table: one whose keys have the same hashes in the same order (records of the same fields)
// has the same layout, which it then takes as it stands.
struct kor_layout_memo {
    static constexpr int kMost = 16;  // keys of the tables it keeps
    int count = -1;
    unsigned size = 0, lastfree = 0;
    unsigned hashes[kMost];
    int key[kMost], next[kMost];
};

// Pops the n pairs on top of the stack (a key, then its value; no key twice, no nil key or
// value) and pushes the table that assigning them in that order to an empty table builds.
// The caller makes room for three more slots.
void kor_push_assigned(lua_State *L, int n, kor_layout_memo *memo = nullptr);

// The same, pair by pair, for pairs of text keys that arrive one at a time. The pairs lie on
// the stack from slot first on, one after the other; each is added once it is there, and
// push pops them all and pushes the table.
class kor_text_table {
   public:
    kor_text_table(lua_State *L, int first, kor_layout_memo *memo = nullptr);
    ~kor_text_table();
    kor_text_table(const kor_text_table &) = delete;
    kor_text_table &operator=(const kor_text_table &) = delete;

    // Whether the table holds the text at index as a key.
    bool has(int index) const;
    // The next pair joins the table (its key a text not in it yet).
    void add();
    int count() const { return count_; }
    void push();

   private:
    static constexpr unsigned kInline = kor_layout_memo::kMost;  // nodes worked out in place
    void insert(int entry);
    void lay_out();
    bool take_memo();
    void keep_memo();
    void grow();
    unsigned main_position(int entry) const;
    bool same_key(int entry, int index) const;
    int free_node();

    lua_State *L_;
    kor_layout_memo *memo_;
    bool laid_out_ = false;       // whether the pairs so far are placed (else only counted)
    int first_;                   // stack slot of the first pair
    int count_ = 0;               // pairs added
    unsigned *hashes_ = nullptr;  // of each pair's key
    size_t hash_room_ = 0;
    int *key_ = nullptr;   // per node: the pair in it, or -1
    int *next_ = nullptr;  // per node: the offset to the next node of its chain
    unsigned size_ = 0;    // nodes; 0 while the table has only the shared empty node
    unsigned lastfree_ = 0;
    unsigned placed_ = 0;         // keys in the nodes
    int inline_[2][2 * kInline];  // the keys and chains of two generations of a small table
    unsigned inline_hashes_[kInline];
};
