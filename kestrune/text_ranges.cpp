#include "text_ranges.h"

#include <algorithm>
#include <functional>

namespace kestrune {

void TextRanges::addRun(const Node *items, const TextRange *ranges, size_t count)
{
    if (count == 0)
        return;
    // A container holds at most UINT32_MAX children, and a text of at most
    // 2 GiB has fewer elements than that.
    runs_.push_back({items, uint32_t(count), uint32_t(ranges_.size())});
    ranges_.insert(ranges_.end(), ranges, ranges + count);
}

void TextRanges::setRoot(const Node *root, TextRange range)
{
    root_ = root;
    rootRange_ = range;
}

void TextRanges::finish()
{
    std::sort(runs_.begin(), runs_.end(),
              [](const Run &a, const Run &b) { return std::less<const Node *>()(a.items, b.items); });
    runs_.shrink_to_fit();
    ranges_.shrink_to_fit();
}

bool TextRanges::find(const Node *node, TextRange &out) const
{
    if (node == nullptr)
        return false;
    if (node == root_) {
        out = rootRange_;
        return true;
    }
    // The last run that starts at or before the node.
    auto after = std::upper_bound(runs_.begin(), runs_.end(), node, [](const Node *n, const Run &r) {
        return std::less<const Node *>()(n, r.items);
    });
    if (after == runs_.begin())
        return false;
    const Run &run = *(after - 1);
    if (!std::less<const Node *>()(node, run.items + run.count))
        return false;
    out = ranges_[run.first + size_t(node - run.items)];
    return true;
}

}  // namespace kestrune
