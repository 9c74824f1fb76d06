// The in-memory form of a property list.
//
// A list is a tree of 16-byte nodes. Containers point at a contiguous run of
// their children (a dictionary at alternating key and value nodes), strings
// and data at their bytes. Everything a tree points at lives in the Document
// that owns it: an arena of nodes and bytes, plus the input buffers that nodes
// may point into directly. Trees are immutable once built, so a node can be
// copied freely and shared subtrees cost nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace kestrune {

enum class Type : uint8_t { String, Integer, Real, Boolean, Date, Data, Array, Dict, Uid };

struct Node {
    union {
        int64_t i;            // Integer (signed), Boolean (0 or 1)
        uint64_t u;           // Integer with isUnsigned, Uid
        double d;             // Real, Date
        const char *bytes;    // String (UTF-8), Data
        const Node *items;    // Array: size items; Dict: 2 * size nodes, key then value
    };
    uint32_t size = 0;        // bytes of a String or Data, entries of an Array or Dict
    Type type = Type::Boolean;
    // Integers above INT64_MAX are kept unsigned; every other integer is
    // signed, so each value has exactly one representation.
    bool isUnsigned = false;

    Node() : i(0) {}

    std::string_view text() const { return {bytes, size}; }

    static Node integer(int64_t v) { Node n; n.type = Type::Integer; n.i = v; return n; }
    static Node unsignedInteger(uint64_t v)
    {
        Node n;
        n.type = Type::Integer;
        n.u = v;
        n.isUnsigned = v > static_cast<uint64_t>(INT64_MAX);
        return n;
    }
    static Node real(double v) { Node n; n.type = Type::Real; n.d = v; return n; }
    static Node date(double v) { Node n; n.type = Type::Date; n.d = v; return n; }
    static Node boolean(bool v) { Node n; n.type = Type::Boolean; n.i = v ? 1 : 0; return n; }
    static Node uid(uint64_t v) { Node n; n.type = Type::Uid; n.u = v; return n; }
    static Node bytesOf(Type t, const char *p, uint32_t len)
    {
        Node n;
        n.type = t;
        n.bytes = p;
        n.size = len;
        return n;
    }
    static Node container(Type t, const Node *items, uint32_t count)
    {
        Node n;
        n.type = t;
        n.items = items;
        n.size = count;
        return n;
    }
};

static_assert(sizeof(Node) == 16, "nodes are kept small: large lists have millions");

// The key that marks a one-entry dictionary as the XML form of a UID.
inline constexpr std::string_view kUidKey = "CF$UID";

// A bump allocator for nodes and bytes, freed all at once.
class Arena {
public:
    Arena() = default;
    Arena(const Arena &) = delete;
    Arena &operator=(const Arena &) = delete;

    char *allocateBytes(size_t n);
    Node *allocateNodes(size_t n);
    const char *copyBytes(std::string_view s);

private:
    char *allocateAligned(size_t n, size_t align);

    std::vector<std::unique_ptr<char[]>> chunks_;
    char *cursor_ = nullptr;
    size_t left_ = 0;
    size_t nextChunk_ = 64 * 1024;
};

// Owns one tree and everything its nodes point at.
class Document {
public:
    Arena arena;
    Node root;

    // Keeps a buffer alive for as long as the tree may point into it.
    void keep(std::shared_ptr<const void> buffer) { kept_.push_back(std::move(buffer)); }

private:
    std::vector<std::shared_ptr<const void>> kept_;
};

// Deep equality: same types, same values, same key order. Reals and dates
// compare by their bits, except that any two NaNs are equal (the XML form
// cannot keep a NaN's payload).
bool equal(const Node &a, const Node &b);

// The first key of a dictionary's entries (kv: key, value, key, value ...)
// that repeats an earlier one, or SIZE_MAX when all keys differ.
size_t findDuplicateKey(const Node *kv, size_t pairs);

// Mixes bytes into a 64-bit hash; fast on long strings.
uint64_t hashBytes(const char *p, size_t n);

}  // namespace kestrune
