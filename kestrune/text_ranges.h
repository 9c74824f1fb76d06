// Where each value of a list stands in the XML text it was read from.
//
// The reader records, for every container it closes, where each of its
// values starts, in the same order as the children's nodes. A node is found
// again by its address: the run of nodes it belongs to, then its place in
// that run. Only starts are kept, four bytes a value and nothing for a key:
// a large list has millions of both. The rest is found in the text when
// asked (the caller gives the text the list was read from): a leaf's end by
// a short scan of its element, a container's just past its last child, a
// key's as the element right after the value before it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "values.h"

namespace kestrune {

struct TextRange {
    uint32_t start = 0;  // the first byte of the element's start tag
    uint32_t end = 0;    // just past its end tag (or past <tag/>)
};

class TextRanges {
public:
    // Called by the reader: a container's children, nodes and ranges in the
    // same order; for a dictionary (keyed) they alternate key and value,
    // and only the values' starts are kept.
    void addRun(const Node *items, const TextRange *ranges, size_t count, bool keyed);
    void setRoot(const Node *root, TextRange range);
    // Sorts the runs by address for lookups; the reader calls it last.
    void finish();

    // The range of a value of the list in text, the text it was read from;
    // false for a node it does not know, or a text that does not hold the
    // element where it should be.
    bool find(const Node *node, std::string_view text, TextRange &out) const;
    // The range of a dictionary's key element at index in text.
    bool findKey(const Node *dict, size_t index, std::string_view text, TextRange &out) const;

private:
    bool startOf(const Node *node, uint32_t &start) const;
    bool endOf(const Node *node, std::string_view text, uint32_t &end) const;

    // A run per container: a large list has hundreds of thousands.
    struct Run {
        const Node *items;
        uint32_t first;      // index of its first start in starts_
        uint32_t nodes : 31; // nodes in the run (a dictionary's keys too)
        uint32_t keyed : 1;  // key, value, key, value ...: only values have a start
    };
    std::vector<Run> runs_;
    std::vector<uint32_t> starts_;
    const Node *root_ = nullptr;
    uint32_t rootStart_ = 0;
};

}  // namespace kestrune
