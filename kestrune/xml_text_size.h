// How long the XML text of a value is, worked out without writing it, so
// that the readers can refuse a small input whose text would be huge: deep
// indentation around shared objects makes a few kilobytes of binary list
// into gigabytes of XML.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "values.h"

namespace kestrune {

// A value's text at depth d (indented by d tabs) is base + d * lines bytes:
// each of its lines carries the indentation once. Exact but for reals,
// counted at their longest, and data, counted with as many lines as its
// deepest layout has; so it never falls short of the text. Sums saturate.
struct TextSize {
    uint64_t base = 0;
    uint64_t lines = 0;

    uint64_t at(uint64_t depth) const;
    // Adds a child's text, which lies one level deeper than this value's.
    void addChild(const TextSize &child);
};

// A value that is not a non-empty array or dictionary.
TextSize leafTextSize(const Node &leaf);
TextSize keyTextSize(std::string_view key);
// The start and end tags of a non-empty array or dictionary.
TextSize containerTextSize(Type type);

// The most bytes the root value's text may take: with the document around
// it, a list read from inputSize bytes has at most 64 times that plus
// 16 MiB of XML text.
uint64_t rootTextLimit(size_t inputSize);

}  // namespace kestrune
