// Where each value of a list stands in the XML text it was read from.
//
// The reader records, for every container it closes, the byte ranges of its
// children in the same order as the children's nodes (a dictionary: key,
// value, key, value ...). A node is found again by its address: the run of
// nodes it belongs to, then its place in that run. Nothing is kept per node
// beyond its two offsets, so a large list costs eight bytes a value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "values.h"

namespace kestrune {

struct TextRange {
    uint32_t start = 0;  // the first byte of the element's start tag
    uint32_t end = 0;    // just past its end tag (or past <tag/>)
};

class TextRanges {
public:
    // Called by the reader: a container's children, nodes and ranges in
    // the same order.
    void addRun(const Node *items, const TextRange *ranges, size_t count);
    void setRoot(const Node *root, TextRange range);
    // Sorts the runs by address for lookups; the reader calls it last.
    void finish();

    // The range of a node of the list; false for a node it does not know.
    bool find(const Node *node, TextRange &out) const;

private:
    // A run per container: a large list has hundreds of thousands.
    struct Run {
        const Node *items;
        uint32_t count;
        uint32_t first;  // index of its first range in ranges_
    };
    std::vector<Run> runs_;
    std::vector<TextRange> ranges_;
    const Node *root_ = nullptr;
    TextRange rootRange_;
};

}  // namespace kestrune
