// Shared by the fuzz targets: parse either serialisation with the library's
// own readers and writers, and stop hard on any broken promise.
#pragma once

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "binary_reader.h"
#include "binary_writer.h"
#include "buffer.h"
#include "values.h"
#include "xml_reader.h"
#include "xml_writer.h"

namespace kestrune::fuzz {

[[noreturn]] inline void broken(const char *what)
{
    std::fprintf(stderr, "broken promise: %s\n", what);
    std::abort();
}

// Equality after a trip through XML, which keeps whole seconds of a date.
inline bool equalAfterXml(const Node &a, const Node &b)
{
    if (a.type == Type::Date && b.type == Type::Date)
        return std::floor(a.d) == b.d;
    if (a.type != b.type || !(a.type == Type::Array || a.type == Type::Dict))
        return equal(a, b);
    if (a.size != b.size)
        return false;
    size_t n = a.type == Type::Dict ? 2 * size_t(a.size) : a.size;
    for (size_t k = 0; k < n; ++k)
        if (!equalAfterXml(a.items[k], b.items[k]))
            return false;
    return true;
}

// A small input never makes a large text: the readers refuse a list whose
// XML text would be more than 64 times the input plus 16 MiB.
inline void checkTextBound(size_t inputSize, size_t xmlSize)
{
    if (uint64_t(xmlSize) > 64 * uint64_t(inputSize) + (uint64_t(16) << 20))
        broken("a list's XML text is out of proportion to its input");
}

// The full promise for one list: its XML text reads back equal and writes
// back byte for byte; its binary form reads back exactly and writes back
// byte for byte.
inline void checkRoundTrip(const Node &list, size_t inputSize)
{
    Buffer xml;
    if (!writeXml(list, xml))
        broken("a list that was read has no XML text");
    checkTextBound(inputSize, xml.size());
    std::string_view xmlText(xml.data(), xml.size());
    Document fromXml;
    std::string error;
    if (!readXml(xmlText, fromXml, error))
        broken(("the XML text does not read back: " + error).c_str());
    if (!equalAfterXml(list, fromXml.root))
        broken("the XML text reads back different");
    Buffer xml2;
    if (!writeXml(fromXml.root, xml2) || std::string_view(xml2.data(), xml2.size()) != xmlText)
        broken("the XML text is not stable");

    Buffer bin;
    if (!writeBinary(list, bin))
        broken("a list that was read has no binary form");
    Document fromBinary;
    if (!readBinary(std::string_view(bin.data(), bin.size()), fromBinary, error))
        broken(("the binary form does not read back: " + error).c_str());
    if (!equal(list, fromBinary.root))
        broken("the binary form reads back different");
    Buffer bin2;
    if (!writeBinary(fromBinary.root, bin2) ||
        std::string_view(bin2.data(), bin2.size()) != std::string_view(bin.data(), bin.size()))
        broken("the binary form is not stable");
}

}  // namespace kestrune::fuzz
