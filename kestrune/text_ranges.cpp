#include "text_ranges.h"

#include <algorithm>
#include <functional>

namespace kestrune {

namespace {

constexpr size_t kNone = std::string_view::npos;

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Past the next `terminator` at or after at; kNone when there is none.
size_t past(std::string_view text, size_t at, std::string_view terminator)
{
    const size_t found = text.find(terminator, at);
    return found == kNone ? kNone : found + terminator.size();
}

// Past what the reader skips between elements at at: white space,
// comments and processing instructions.
size_t skipMisc(std::string_view text, size_t at)
{
    while (at != kNone) {
        while (at < text.size() && isSpace(text[at]))
            ++at;
        if (text.substr(at, 4) == "<!--")
            at = past(text, at + 4, "-->");
        else if (text.substr(at, 2) == "<?")
            at = past(text, at + 2, "?>");
        else
            break;
    }
    return at;
}

// The start tag at at ('<'): its name, and the offset past its '>'; empty
// for <name/>. Attribute values may hold '>' and '/'.
struct StartTag {
    std::string_view name;
    size_t end = kNone;
    bool empty = false;
};

StartTag startTag(std::string_view text, size_t at)
{
    StartTag tag;
    if (at >= text.size() || text[at] != '<')
        return tag;
    size_t p = at + 1;
    while (p < text.size() && !isSpace(text[p]) && text[p] != '/' && text[p] != '>' && text[p] != '<')
        ++p;
    tag.name = text.substr(at + 1, p - at - 1);
    while (p < text.size()) {
        const char c = text[p];
        if (c == '"' || c == '\'') {
            p = text.find(c, p + 1);
            if (p == kNone)
                return tag;
        } else if (c == '>') {
            tag.end = p + 1;
            return tag;
        } else if (c == '/' && p + 1 < text.size() && text[p + 1] == '>') {
            tag.end = p + 2;
            tag.empty = true;
            return tag;
        }
        ++p;
    }
    return tag;
}

// Past the end tag that closes the element whose start tag ends at at,
// named name: what lies between may hold comments, CDATA sections and
// instructions (with any text in them), and in a UID's dictionary elements
// of other names.
size_t endTagOf(std::string_view text, size_t at, std::string_view name)
{
    while (at != kNone && at < text.size()) {
        at = text.find('<', at);
        if (at == kNone)
            return kNone;
        const std::string_view rest = text.substr(at);
        if (rest.starts_with("<!--")) {
            at = past(text, at + 4, "-->");
        } else if (rest.starts_with("<![CDATA[")) {
            at = past(text, at + 9, "]]>");
        } else if (rest.starts_with("<?")) {
            at = past(text, at + 2, "?>");
        } else if (rest.starts_with("</") && rest.substr(2).starts_with(name)) {
            size_t p = at + 2 + name.size();
            while (p < text.size() && isSpace(text[p]))
                ++p;
            if (p < text.size() && text[p] == '>')
                return p + 1;
            at = p;
        } else {
            ++at;
        }
    }
    return kNone;
}

// Past the element that starts at at, read as one with no elements of its
// own name inside.
size_t elementEnd(std::string_view text, size_t at)
{
    const StartTag tag = startTag(text, at);
    if (tag.end == kNone || tag.name.empty())
        return kNone;
    return tag.empty ? tag.end : endTagOf(text, tag.end, tag.name);
}

// Past the end tag that follows at, after what the reader skips.
size_t closingAfter(std::string_view text, size_t at)
{
    at = skipMisc(text, at);
    if (at == kNone || text.substr(at, 2) != "</")
        return kNone;
    const size_t close = text.find('>', at);
    return close == kNone ? kNone : close + 1;
}

bool isContainer(const Node &n) { return n.type == Type::Array || n.type == Type::Dict; }

// A container's last child: a dictionary's last value.
const Node *lastChild(const Node &n)
{
    return n.type == Type::Array ? &n.items[n.size - 1] : &n.items[2 * size_t(n.size) - 1];
}

}  // namespace

void TextRanges::addRun(const Node *items, const TextRange *ranges, size_t count, bool keyed)
{
    if (count == 0)
        return;
    // A container holds at most UINT32_MAX children, and a text of at most
    // 2 GiB has fewer elements than that.
    runs_.push_back({items, uint32_t(starts_.size()), uint32_t(count), keyed ? 1u : 0u});
    for (size_t k = keyed ? 1 : 0; k < count; k += keyed ? 2 : 1)
        starts_.push_back(ranges[k].start);
}

void TextRanges::setRoot(const Node *root, TextRange range)
{
    root_ = root;
    rootStart_ = range.start;
}

void TextRanges::finish()
{
    std::sort(runs_.begin(), runs_.end(),
              [](const Run &a, const Run &b) { return std::less<const Node *>()(a.items, b.items); });
    runs_.shrink_to_fit();
    starts_.shrink_to_fit();
}

bool TextRanges::startOf(const Node *node, uint32_t &start) const
{
    if (node == nullptr)
        return false;
    if (node == root_) {
        start = rootStart_;
        return true;
    }
    // The last run that starts at or before the node.
    auto after = std::upper_bound(runs_.begin(), runs_.end(), node, [](const Node *n, const Run &r) {
        return std::less<const Node *>()(n, r.items);
    });
    if (after == runs_.begin())
        return false;
    const Run &run = *(after - 1);
    if (!std::less<const Node *>()(node, run.items + run.nodes))
        return false;
    const size_t at = size_t(node - run.items);
    // A key has no start of its own.
    if (run.keyed && at % 2 == 0)
        return false;
    start = starts_[run.first + (run.keyed ? at / 2 : at)];
    return true;
}

bool TextRanges::endOf(const Node *node, std::string_view text, uint32_t &end) const
{
    // Down the last children to a leaf (or an empty container), whose
    // element ends by itself, then up again past each end tag.
    size_t levels = 0;
    while (isContainer(*node) && node->size > 0) {
        node = lastChild(*node);
        ++levels;
    }
    uint32_t start = 0;
    if (!startOf(node, start))
        return false;
    size_t at = elementEnd(text, start);
    for (; levels > 0 && at != kNone; --levels)
        at = closingAfter(text, at);
    if (at == kNone)
        return false;
    end = uint32_t(at);
    return true;
}

bool TextRanges::find(const Node *node, std::string_view text, TextRange &out) const
{
    uint32_t start = 0, end = 0;
    if (!startOf(node, start) || !endOf(node, text, end))
        return false;
    out = {start, end};
    return true;
}

bool TextRanges::findKey(const Node *dict, size_t index, std::string_view text, TextRange &out) const
{
    if (dict == nullptr || dict->type != Type::Dict || index >= dict->size)
        return false;
    // The key follows the dictionary's start tag or the value before it.
    size_t after = kNone;
    if (index == 0) {
        uint32_t start = 0;
        if (!startOf(dict, start))
            return false;
        after = startTag(text, start).end;
    } else {
        uint32_t end = 0;
        if (!endOf(&dict->items[2 * index - 1], text, end))
            return false;
        after = end;
    }
    const size_t start = skipMisc(text, after);
    if (start == kNone || startTag(text, start).name != "key")
        return false;
    const size_t end = elementEnd(text, start);
    if (end == kNone)
        return false;
    out = {uint32_t(start), uint32_t(end)};
    return true;
}

}  // namespace kestrune
