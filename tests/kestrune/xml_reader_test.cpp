// What the XML reader accepts besides the standard form, and what it refuses.
#include <gtest/gtest.h>

#include "support.h"

using namespace kstest;

namespace {

// One accepted input and the text expected when the resulting list is written out again. The body
// is the inner part alone, and the test passes it through document() before comparing.
struct Variation {
    const char *name;
    const char *input;
    const char *body;  // the standard text of what it reads as
};

const Variation kVariations[] = {
    {"no declaration or doctype", "<plist><true/></plist>", "<true/>\n"},
    {"bare root without plist", "<dict><key>a</key><integer>1</integer></dict>",
     "<dict>\n\t<key>a</key>\n\t<integer>1</integer>\n</dict>\n"},
    {"byte order mark", "\xEF\xBB\xBF<?xml version=\"1.0\"?><plist><false/></plist>", "<false/>\n"},
    {"doctype without public id", "<!DOCTYPE plist SYSTEM \"x.dtd\"><plist><true/></plist>", "<true/>\n"},
    {"doctype bare", "<!DOCTYPE plist><plist><true/></plist>", "<true/>\n"},
    {"doctype with internal subset",
     "<!DOCTYPE plist [ <!ENTITY e \"x]>\"> <!-- ] --> ]><plist><string>a</string></plist>",
     "<string>a</string>\n"},
    {"comments and processing instructions everywhere",
     "<!-- a --><?pi x?><plist><!-- b --><array><?pi?><integer>1</integer><!-- c --></array></plist><!-- d -->",
     "<array>\n\t<integer>1</integer>\n</array>\n"},
    {"odd white space", "<plist \n version = '1.0' >\r\n  <array >\n\n\t\t <true />  </array\n>\n</plist >",
     "<array>\n\t<true/>\n</array>\n"},
    {"cdata", "<plist><string>a<![CDATA[<b>&amp;]]>c</string></plist>", "<string>a&lt;b&gt;&amp;amp;c</string>\n"},
    {"comment inside a string", "<plist><string>a<!-- x -->b</string></plist>", "<string>ab</string>\n"},
    {"predefined entities", "<plist><string>&amp;&lt;&gt;&quot;&apos;</string></plist>",
     "<string>&amp;&lt;&gt;\"'</string>\n"},
    {"character references", "<plist><string>&#65;&#x42;&#x1F389;&#xe9;</string></plist>",
     "<string>AB🎉é</string>\n"},
    {"references at the edges of unicode", "<plist><string>&#x10FFFF;&#1114111;&#xD7FF;&#xE000;&#x1;</string></plist>",
     "<string>\xF4\x8F\xBF\xBF\xF4\x8F\xBF\xBF\xED\x9F\xBF\xEE\x80\x80&#1;</string>\n"},
    {"leap days", "<plist><array><date>2000-02-29T10:00:00Z</date><date>2024-02-29T10:00:00Z</date></array></plist>",
     "<array>\n\t<date>2000-02-29T10:00:00Z</date>\n\t<date>2024-02-29T10:00:00Z</date>\n</array>\n"},
    {"references with long leading zeros",
     "<plist><string>&#x0000000000000000000000000000000000000000041;&#000000000000000000000000000000000000066;"
     "&#x000000000000000000000000000000000000000000000000000001F389;</string></plist>",
     "<string>AB🎉</string>\n"},
    {"raw CR LF becomes LF", "<plist><string>a\r\nb\rc</string></plist>", "<string>a\nb\nc</string>\n"},
    {"hex integer", "<plist><integer>0x1F</integer></plist>", "<integer>31</integer>\n"},
    {"negative hex integer", "<plist><integer>-0X10</integer></plist>", "<integer>-16</integer>\n"},
    {"signed decimal", "<plist><integer>+42</integer></plist>", "<integer>42</integer>\n"},
    {"integer padded", "<plist><integer> 007 </integer></plist>", "<integer>7</integer>\n"},
    {"negative zero integer", "<plist><integer>-0</integer></plist>", "<integer>0</integer>\n"},
    {"hex above int64", "<plist><integer>0xFFFFFFFFFFFFFFFF</integer></plist>",
     "<integer>18446744073709551615</integer>\n"},
    {"real long form", "<plist><real>3.1400000000000001</real></plist>", "<real>3.14</real>\n"},
    {"real exponent", "<plist><real>1E3</real></plist>", "<real>1000</real>\n"},
    {"real plus sign", "<plist><real>+2.5</real></plist>", "<real>2.5</real>\n"},
    {"real integer text", "<plist><real>7</real></plist>", "<real>7</real>\n"},
    {"infinity spelled out", "<plist><real>Infinity</real></plist>", "<real>inf</real>\n"},
    {"negative infinity", "<plist><real>-infinity</real></plist>", "<real>-inf</real>\n"},
    {"plus inf", "<plist><real>+inf</real></plist>", "<real>inf</real>\n"},
    {"nan spelled", "<plist><real>NaN</real></plist>", "<real>nan</real>\n"},
    {"date with fraction", "<plist><date>2010-10-10T10:10:10.123456Z</date></plist>",
     "<date>2010-10-10T10:10:10Z</date>\n"},
    {"date with an unpadded year", "<plist><date>1-01-01T00:00:00Z</date></plist>",
     "<date>0001-01-01T00:00:00Z</date>\n"},
    {"base64 across odd lines", "<plist><data>\n  aGVs\n\tbG8=\n</data></plist>", "<data>\naGVsbG8=\n</data>\n"},
    {"base64 without padding", "<plist><data>aGVsbG8</data></plist>", "<data>\naGVsbG8=\n</data>\n"},
    {"empty forms", "<plist><array><string/><data/><dict></dict><array></array></array></plist>",
     "<array>\n\t<string></string>\n\t<data>\n\t</data>\n\t<dict/>\n\t<array/>\n</array>\n"},
    {"true with end tag", "<plist><true></true></plist>", "<true/>\n"},
    {"empty key", "<plist><dict><key/><true/></dict></plist>", "<dict>\n\t<key></key>\n\t<true/>\n</dict>\n"},
    {"uid dictionary", "<plist><dict><key>CF$UID</key><integer>0x10</integer></dict></plist>",
     "<dict>\n\t<key>CF$UID</key>\n\t<integer>16</integer>\n</dict>\n"},
    {"negative CF$UID stays a dictionary", "<plist><dict><key>CF$UID</key><integer>-1</integer></dict></plist>",
     "<dict>\n\t<key>CF$UID</key>\n\t<integer>-1</integer>\n</dict>\n"},
    {"CF$UID with a string stays a dictionary", "<plist><dict><key>CF$UID</key><string>1</string></dict></plist>",
     "<dict>\n\t<key>CF$UID</key>\n\t<string>1</string>\n</dict>\n"},
    {"attributes ignored", "<plist version=\"1.0\" x='y'><string a=\"b\">t</string></plist>", "<string>t</string>\n"},
};

// The fixture has no state of its own. It exists to carry one row of the table to each test.
class Variations : public testing::TestWithParam<Variation> {};

// The input is read and the result written back as XML, so one comparison covers both the values
// and their order. The ASSERT stops a failed parse before the empty list reaches the writer, and
// prints the reader's message.
TEST_P(Variations, ReadAsTheStandardForm)
{
    Parsed p = parseXml(GetParam().input);
    ASSERT_TRUE(p.list) << p.error;
    EXPECT_EQ(xmlOf(p.list.get()), document(GetParam().body));
}

// Google Test accepts letters, digits and underscores in the name of a parameterised test, so
// other characters become underscores: "hex above int64" turns into hex_above_int64. Two names in
// one table that differ only in punctuation would end up the same, and duplicate names are
// rejected.
std::string testName(const char *name)
{
    std::string n;
    // The cast in the loop matters where char is signed: isalnum has undefined behaviour for
    // negative values, which bytes above 127 would give.
    for (const char *c = name; *c; ++c)
        n += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return n;
}

// Each row becomes a test of its own with a readable name, so a failure points at the variation
// and a single row can be run with a filter.
INSTANTIATE_TEST_SUITE_P(Xml, Variations, testing::ValuesIn(kVariations),
                         [](const testing::TestParamInfo<Variation> &i) { return testName(i.param.name); });

// One refused input with the two parts of the message that must appear. The input is a std::string
// and not a plain pointer because some rows build theirs in a lambda.
struct Bad {
    const char *name;
    std::string input;
    // A fragment, not the whole message, so the wording around it can change without breaking the
    // row.
    const char *words;     // expected in the message
    // Lines and columns both count from 1. An input that ends too early is reported one place past
    // its last character: "<plist><string>abc" has 18 characters, and the position is column 19.
    const char *position;  // "line L, column C"
};

const Bad kBad[] = {
    {"empty document", "", "empty", "line 1, column 1"},
    {"only white space", "  \n ", "no property list", "line 2, column 2"},
    {"unknown element", "<plist>\n  <foo/>\n</plist>", "unknown element <foo>", "line 2, column 3"},
    {"mismatched end tag", "<plist><array>\n</dict></plist>", "mismatched end tag </dict>, expected </array>",
     "line 2, column 1"},
    {"leaf end tag mismatch", "<plist><string>x</strin></plist>", "mismatched end tag </strin>", "line 1, column 17"},
    {"dict without key", "<plist><dict><string>v</string></dict></plist>", "expected <key> in <dict>, found <string>",
     "line 1, column 14"},
    {"key without value", "<plist><dict><key>k</key></dict></plist>", "key \"k\" has no value", "line 1, column 26"},
    {"key followed by key", "<plist><dict><key>a</key><key>b</key></dict></plist>", "key \"a\" has no value",
     "line 1, column 26"},
    {"duplicate key", "<plist><dict><key>a</key><true/>\n<key>a</key><false/></dict></plist>",
     "duplicate key \"a\"", "line 2, column 1"},
    {"duplicate key in a large dict",
     [] {
         // Forty different keys come before the repeated one, so the reader has to find a match
         // far back in a dictionary of some size, not just compare with the previous key.
         std::string s = "<plist><dict>";
         for (int k = 0; k < 40; ++k)
             s += "<key>k" + std::to_string(k) + "</key><true/>";
         return s + "\n<key>k7</key><true/></dict></plist>";
     }(),
     "duplicate key \"k7\"", "line 2, column 1"},
    {"key outside dict", "<plist><array><key>a</key></array></plist>", "<key> outside a <dict>", "line 1, column 15"},
    {"text outside elements", "<plist><array>oops</array></plist>", "text outside elements", "line 1, column 15"},
    {"text before root", "hello<plist/>", "text outside elements", "line 1, column 1"},
    {"text after root", "<plist><true/></plist>x", "text after the end", "line 1, column 23"},
    {"two values in plist", "<plist><true/><false/></plist>", "more than one top-level value", "line 1, column 15"},
    {"two roots", "<true/><false/>", "more than one top-level value", "line 1, column 8"},
    {"empty plist", "<plist></plist>", "contains no value", "line 1, column 8"},
    {"self-closed plist", "<plist/>", "contains no value", "line 1, column 1"},
    {"malformed integer", "<plist><integer>12a</integer></plist>", "malformed integer \"12a\"", "line 1, column 8"},
    {"empty integer", "<plist><integer></integer></plist>", "malformed integer", "line 1, column 8"},
    {"integer too large", "<plist><integer>18446744073709551616</integer></plist>", "integer out of range",
     "line 1, column 8"},
    {"integer too small", "<plist><integer>-9223372036854775809</integer></plist>", "integer out of range",
     "line 1, column 8"},
    {"hex without digits", "<plist><integer>0x</integer></plist>", "malformed integer", "line 1, column 8"},
    {"malformed real", "<plist><real>1.2.3</real></plist>", "malformed real", "line 1, column 8"},
    {"real out of range", "<plist><real>1e400</real></plist>", "real out of range", "line 1, column 8"},
    {"malformed date", "<plist><date>2020-01-01</date></plist>", "malformed date", "line 1, column 8"},
    {"date year too long", "<plist><date>12345-01-01T00:00:00Z</date></plist>", "malformed date", "line 1, column 8"},
    {"date without Z", "<plist><date>2020-01-01T00:00:00</date></plist>", "malformed date", "line 1, column 8"},
    {"date bad day", "<plist><date>2021-02-29T00:00:00Z</date></plist>", "date out of range", "line 1, column 8"},
    // A century is a leap year only when it divides by 400.
    {"date on the leap day of a century", "<plist><date>1900-02-29T10:00:00Z</date></plist>", "date out of range",
     "line 1, column 8"},
    {"date on the leap day of a late century", "<plist><date>2100-02-29T00:00:00Z</date></plist>",
     "date out of range", "line 1, column 8"},
    {"date bad hour", "<plist><date>2021-01-01T24:00:00Z</date></plist>", "date out of range", "line 1, column 8"},
    {"date year zero", "<plist><date>0000-01-01T00:00:00Z</date></plist>", "date out of range", "line 1, column 8"},
    {"malformed base64", "<plist><data>ab$d</data></plist>", "malformed base64", "line 1, column 8"},
    {"base64 lone sextet", "<plist><data>abcde</data></plist>", "malformed base64", "line 1, column 8"},
    {"base64 data after padding", "<plist><data>ab==cd</data></plist>", "malformed base64", "line 1, column 8"},
    {"undefined entity", "<plist><string>&nbsp;</string></plist>", "undefined entity &nbsp;", "line 1, column 16"},
    {"declared entity is never expanded", "<!DOCTYPE plist [<!ENTITY x \"boom\">]><plist><string>&x;</string></plist>",
     "undefined entity &x;", "line 1, column 53"},
    {"surrogate reference", "<plist><string>&#xD800;</string></plist>", "invalid character reference",
     "line 1, column 16"},
    {"reference beyond unicode", "<plist><string>&#x110000;</string></plist>", "invalid character reference",
     "line 1, column 16"},
    {"leading zeros do not hide a reference beyond unicode",
     "<plist><string>&#x00000000000000000000000000000000000000000110000;</string></plist>",
     "invalid character reference &#x000", "line 1, column 16"},
    {"reference without digits", "<plist><string>&#x;</string></plist>", "invalid character reference &#x;",
     "line 1, column 16"},
    {"unterminated reference with zeros", "<plist><string>&#x0000000000000000000000000000000000000 </string></plist>",
     "malformed entity reference", "line 1, column 16"},
    {"unterminated entity", "<plist><string>a & b</string></plist>", "malformed entity reference",
     "line 1, column 18"},
    {"invalid UTF-8", "<plist><string>caf\xC3</string></plist>", "invalid UTF-8", "line 1, column 19"},
    {"overlong UTF-8", "<plist>\n<string>\xC0\xAF</string></plist>", "invalid UTF-8", "line 2, column 9"},
    {"truncated in a dict", "<plist><dict><key>a</key><true/>", "unexpected end of the document", "line 1, column 33"},
    {"truncated in a string", "<plist><string>abc", "unexpected end of the document", "line 1, column 19"},
    {"truncated in a tag", "<plist><arr", "unexpected end of the document", "line 1, column 12"},
    {"truncated comment", "<plist><!-- x", "unexpected end of the document", "line 1, column 14"},
    {"element inside a string", "<plist><string>a<b/></string></plist>", "unexpected element <b> inside <string>",
     "line 1, column 17"},
    {"text in true", "<plist><true>yes</true></plist>", "unexpected text inside <true>", "line 1, column 8"},
    {"plist nested", "<plist><array><plist/></array></plist>", "<plist> inside a value", "line 1, column 15"},
    {"malformed attribute", "<plist version><true/></plist>", "malformed attribute", "line 1, column 15"},
    {"column counts characters", "<plist><array>\xC3\xA9\xC3\xA9<x/></array></plist>", "text outside elements",
     "line 1, column 15"},
    {"too deep",
     [] {
         // The outer <plist> takes 7 characters and the 512 allowed arrays take 3584, so the array
         // that goes too deep starts at column 3592. The count of 512 leaves out the plist
         // element. No end tags are needed, because the reader has to stop at that start tag,
         // before it could complain about the end of the document.
         std::string s = "<plist>";
         for (int k = 0; k < 513; ++k)
             s += "<array>";
         return s;
     }(),
     "nesting deeper than 512 levels", "line 1, column 3592"},
};

// Like Variations, this is an empty carrier for one row. A separate class keeps the two parameter
// types apart.
class BadXml : public testing::TestWithParam<Bad> {};

// The reason and the position are looked for separately, so a message with the right words at the
// wrong place still fails. Each check prints the full message to show what the reader said.
TEST_P(BadXml, IsRefusedWithLineColumnAndReason)
{
    Parsed p = parseXml(GetParam().input);
    // An accepted input ends the test here, because there would be no error message to examine.
    ASSERT_FALSE(p.list);
    EXPECT_NE(p.error.find(GetParam().words), std::string::npos) << p.error;
    EXPECT_NE(p.error.find(GetParam().position), std::string::npos) << p.error;
}

// The prefix is the same as for the accepted inputs, but the class name differs, so rows with
// equal names in the two tables would not clash.
INSTANTIATE_TEST_SUITE_P(Xml, BadXml, testing::ValuesIn(kBad),
                         [](const testing::TestParamInfo<Bad> &i) { return testName(i.param.name); });

// Together with the "too deep" row this fixes the limit from both sides: 512 nested arrays are
// read and 513 are refused. Changing the limit means changing this test, that row's column and its
// message.
TEST(Depth, TheLimitItselfIsAccepted)
{
    std::string open, close;
    for (int k = 0; k < 512; ++k) {
        open += "<array>";
        close += "</array>";
    }
    Parsed p = parseXml("<plist>" + open + close + "</plist>");
    ASSERT_TRUE(p.list) << p.error;
    // The binary form of the deepest list reads back too.
    Parsed b = readBytes(binaryOf(p.list.get()));
    // The list is written as binary and read again, so the binary side must also cope with 512
    // levels. A lower limit there would let a list be saved that could not be opened again.
    EXPECT_TRUE(b.list) << b.error;
}

// The input is about 18 million characters with a million open dictionaries. A reader that
// recursed without a limit would run out of stack and take the test process down with it. Using
// dictionaries also shows that they count towards the depth as arrays do.
TEST(Depth, FarTooDeepIsAnErrorNotACrash)
{
    std::string s = "<plist>";
    for (int k = 0; k < 1000000; ++k)
        s += "<dict><key>k</key>";
    Parsed p = parseXml(s);
    EXPECT_FALSE(p.list);
    // The position is not checked here. What matters is that the depth error comes first, since
    // the document also ends with every element still open.
    EXPECT_NE(p.error.find("nesting deeper"), std::string::npos) << p.error;
}

// readBytes is given raw bytes without being told the format, and it reports the format it found.
// The same reader messages that parseXml gives must also come through this route.
TEST(Reading, StreamReportsXmlFormatAndErrorText)
{
    Parsed ok = readBytes("<plist><true/></plist>");
    ASSERT_TRUE(ok.list) << ok.error;
    EXPECT_EQ(ok.format, KS_FORMAT_XML);
    Parsed bad = readBytes("<plist><foo/></plist>");
    EXPECT_FALSE(bad.list);
    EXPECT_NE(bad.error.find("unknown element <foo>"), std::string::npos) << bad.error;
    // With no bytes there is nothing to recognise a format by. The result must still be a clear
    // error about empty input, not a missing list without a reason.
    Parsed empty = readBytes("");
    EXPECT_FALSE(empty.list);
    EXPECT_NE(empty.error.find("empty"), std::string::npos) << empty.error;
}

}  // namespace
