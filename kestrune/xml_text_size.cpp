#include "xml_text_size.h"

#include "xml_writer.h"

namespace kestrune {

namespace {

uint64_t decimalDigits(uint64_t v)
{
    uint64_t n = 1;
    for (uint64_t power = 10; n < 20 && v >= power; power *= 10)
        ++n;
    return n;
}

// The lengths of the tags the writer puts around each kind of value,
// newline included.
constexpr uint64_t kString = 18;    // <string></string>
constexpr uint64_t kInteger = 20;   // <integer></integer>
constexpr uint64_t kReal = 14 + 24; // <real></real> and the longest shortest double
constexpr uint64_t kDate = 34;      // <date>YYYY-MM-DDTHH:MM:SSZ</date>
constexpr uint64_t kData = 15;      // <data> and </data> on lines of their own
// <dict>, a tab and <key>CF$UID</key>, a tab and <integer></integer>, </dict>
constexpr uint64_t kUid = 7 + 19 + 21 + 8;

}  // namespace

TextSize leafTextSize(const Node &n, size_t escaped)
{
    switch (n.type) {
    case Type::String:
        return {kString + escaped, 1};
    case Type::Integer:
        if (n.isUnsigned)
            return {kInteger + decimalDigits(n.u), 1};
        return {kInteger + (n.i < 0 ? 1 : 0) + decimalDigits(n.i < 0 ? 0 - uint64_t(n.i) : uint64_t(n.i)), 1};
    case Type::Real:
        return {kReal, 1};
    case Type::Boolean:
        return {n.i ? 8u : 9u, 1};  // <true/> or <false/>
    case Type::Date:
        return {kDate, 1};
    case Type::Data: {
        // One line of base64 per group of three bytes, as deep lines have.
        const uint64_t groups = (uint64_t(n.size) + 2) / 3;
        return {kData + 4 * groups + groups, 2 + groups};
    }
    case Type::Uid:
        return {kUid + decimalDigits(n.u), 4};
    case Type::Array:
        return {9, 1};  // <array/>
    case Type::Dict:
        return {8, 1};  // <dict/>
    }
    return {};
}

uint64_t rootTextLimit(size_t inputSize)
{
    return 64 * uint64_t(inputSize) + (uint64_t(16) << 20) - xmlDocumentOverhead();
}

}  // namespace kestrune
