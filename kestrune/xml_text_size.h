// How long the XML text of a value is, worked out without writing it, so
// that the readers can refuse a small input whose text would be huge: deep
// indentation around shared objects makes a few kilobytes of binary list
// into gigabytes of XML.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "values.h"
#include "xml_writer.h"

namespace kestrune {

// A value's text at depth d (indented by d tabs) is base + d * lines bytes:
// each of its lines carries the indentation once. Exact but for reals,
// counted at their longest, and data, counted with as many lines as its
// deepest layout has; so it never falls short of the text. Sums saturate.
struct TextSize {
    uint64_t base = 0;
    uint64_t lines = 0;

    uint64_t at(uint64_t depth) const { return add(base, multiply(depth, lines)); }
    // Adds a child's text, which lies one level deeper than this value's.
    void addChild(const TextSize &child)
    {
        base = add(add(base, child.base), child.lines);
        lines = add(lines, child.lines);
    }

    // Checked once per value of a large list: no division.
    static uint64_t add(uint64_t a, uint64_t b)
    {
        uint64_t sum;
        return __builtin_add_overflow(a, b, &sum) ? UINT64_MAX : sum;
    }
    static uint64_t multiply(uint64_t a, uint64_t b)
    {
        uint64_t product;
        return __builtin_mul_overflow(a, b, &product) ? UINT64_MAX : product;
    }
};

// A value that is not a non-empty array or dictionary. escaped is what a
// string's characters take once escaped (escapedLength()), which a reader
// may know already; other values ignore it.
TextSize leafTextSize(const Node &leaf, size_t escaped);
inline TextSize leafTextSize(const Node &leaf)
{
    return leafTextSize(leaf, leaf.type == Type::String ? escapedLength(leaf.text()) : 0);
}
// A dictionary key, from the length of its escaped text.
inline TextSize keyTextSize(size_t escaped) { return {12 + escaped, 1}; }  // <key></key>
// The start and end tags of a non-empty array or dictionary.
inline TextSize containerTextSize(Type type) { return {type == Type::Array ? 17u : 15u, 2}; }

// The most bytes the root value's text may take: with the document around
// it, a list read from inputSize bytes has at most 64 times that plus
// 16 MiB of XML text.
uint64_t rootTextLimit(size_t inputSize);

}  // namespace kestrune
