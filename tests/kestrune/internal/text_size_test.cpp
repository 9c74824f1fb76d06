// The readers refuse lists by the size of their XML text, worked out ahead
// of writing it: that size must never fall short of what the writer writes,
// and is exact but for reals and data.
#include <gtest/gtest.h>

#include <string>

#include "xml_reader.h"
#include "xml_text_size.h"
#include "xml_writer.h"

using namespace kestrune;

namespace {

TextSize sizeOf(const Node &n)
{
    if ((n.type != Type::Array && n.type != Type::Dict) || n.size == 0)
        return leafTextSize(n);
    TextSize t = containerTextSize(n.type);
    const bool dict = n.type == Type::Dict;
    for (size_t k = 0; k < (dict ? 2 * size_t(n.size) : n.size); ++k)
        t.addChild(dict && k % 2 == 0 ? keyTextSize(escapedLength(n.items[k].text())) : sizeOf(n.items[k]));
    return t;
}

struct Case {
    const char *name;
    std::string body;
    bool exact;  // no reals, no data
};

const Case kCases[] = {
    {"strings with every escape",
     "<string>a&lt;b&gt;c&amp;d&#1;&#9;&#10;&#13;&#31;&#xFFFE;&#xFFFF;\xEF\xBB\xBF\xEF\xBF\xBD</string>", true},
    {"keys with escapes", "<dict><key>&lt;&amp;&#2;</key><true/><key></key><false/></dict>", true},
    {"integers", "<array><integer>0</integer><integer>-1</integer><integer>-9223372036854775808</integer>"
                 "<integer>18446744073709551615</integer><integer>9</integer><integer>10</integer></array>", true},
    {"dates and booleans", "<array><date>2001-01-01T00:00:00Z</date><true/><false/></array>", true},
    {"uids", "<array><dict><key>CF$UID</key><integer>0</integer></dict>"
             "<dict><key>CF$UID</key><integer>4294967296</integer></dict></array>", true},
    {"empty containers", "<array><array/><dict/><array></array><dict></dict></array>", true},
    {"nested", "<dict><key>a</key><array><dict><key>b</key><array><string>x</string></array></dict></array></dict>",
     true},
    {"reals", "<array><real>0</real><real>-2.2250738585072014e-308</real><real>nan</real><real>-inf</real></array>",
     false},
    {"data", "<array><data></data><data>AA==</data><data>" + std::string(400, 'A') + "</data></array>", false},
};

// The case's value wrapped in levels arrays, so it stands at that depth.
std::string atDepth(const std::string &body, int levels)
{
    std::string s = "<plist>";
    for (int k = 0; k < levels; ++k)
        s += "<array>";
    s += body;
    for (int k = 0; k < levels; ++k)
        s += "</array>";
    return s + "</plist>";
}

TEST(TextSize, NeverFallsShortOfTheTextAndIsExactButForRealsAndData)
{
    for (const Case &c : kCases) {
        for (int levels : {0, 1, 3, 8, 9, 12, 40}) {
            const std::string input = atDepth(c.body, levels);
            Document doc;
            std::string error;
            ASSERT_TRUE(readXml(input, doc, error)) << c.name << ": " << error;
            Buffer xml;
            ASSERT_TRUE(writeXml(doc.root, xml)) << c.name;
            const uint64_t estimate = sizeOf(doc.root).at(0) + xmlDocumentOverhead();
            if (c.exact)
                EXPECT_EQ(estimate, xml.size()) << c.name << " at depth " << levels;
            else
                EXPECT_GE(estimate, xml.size()) << c.name << " at depth " << levels;
        }
    }
}

TEST(TextSize, DataIsExactWhereLinesHoldOneGroup)
{
    // From depth 9 on a line of base64 holds one group of four characters,
    // the layout the size assumes.
    const std::string input = atDepth("<data>" + std::string(400, 'A') + "</data>", 10);
    Document doc;
    std::string error;
    ASSERT_TRUE(readXml(input, doc, error)) << error;
    Buffer xml;
    ASSERT_TRUE(writeXml(doc.root, xml));
    EXPECT_EQ(sizeOf(doc.root).at(0) + xmlDocumentOverhead(), xml.size());
}

TEST(TextSize, SumsSaturateInsteadOfWrapping)
{
    TextSize huge{UINT64_MAX - 5, UINT64_MAX / 2};
    TextSize t = containerTextSize(Type::Array);
    t.addChild(huge);
    t.addChild(huge);
    EXPECT_EQ(t.base, UINT64_MAX);
    EXPECT_EQ(t.at(512), UINT64_MAX);
}

}  // namespace
