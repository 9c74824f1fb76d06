// Values and edge values: each is written in its standard XML form, reads
// back from that form unchanged, and survives the binary form.
#include <gtest/gtest.h>

#include "support.h"

using namespace kstest;

namespace {

// Holds the runtime's XML reader, XML writer and binary form to each other by comparing text. Each
// case wraps its body into a whole document, reads it, writes it and expects the same bytes, then
// sends the list through the binary form and expects that text once more. The other tests build
// their input in code where one fixed text is not enough: base64 line widths by depth, fractions
// of a second, a sweep of code points and lists of thousands of entries.
struct Case {
    const char *name;
    const char *body;  // the standard text of the root value
};

// Each body is exactly what the writer must produce for the value it holds.
const Case kCanonical[] = {
    {"true", "<true/>\n"},
    {"false", "<false/>\n"},
    {"zero", "<integer>0</integer>\n"},
    {"int64 min", "<integer>-9223372036854775808</integer>\n"},
    {"int64 max", "<integer>9223372036854775807</integer>\n"},
    {"above int64", "<integer>9223372036854775808</integer>\n"},
    {"uint64 max", "<integer>18446744073709551615</integer>\n"},
    {"real tenth", "<real>0.1</real>\n"},
    {"real integral", "<real>100</real>\n"},
    {"real negative zero", "<real>-0</real>\n"},
    {"real smallest subnormal", "<real>5e-324</real>\n"},
    {"real largest", "<real>1.7976931348623157e+308</real>\n"},
    {"real third", "<real>0.3333333333333333</real>\n"},
    {"real inf", "<real>inf</real>\n"},
    {"real -inf", "<real>-inf</real>\n"},
    {"real nan", "<real>nan</real>\n"},
    {"date epoch", "<date>2001-01-01T00:00:00Z</date>\n"},
    {"date first", "<date>0001-01-01T00:00:00Z</date>\n"},
    {"date last", "<date>9999-12-31T23:59:59Z</date>\n"},
    {"date leap day", "<date>2024-02-29T12:34:56Z</date>\n"},
    {"date before 1970", "<date>1969-12-31T23:59:59Z</date>\n"},
    {"empty string", "<string></string>\n"},
    {"markup escaped", "<string>a &lt;b&gt; &amp; c</string>\n"},
    {"quotes stay", "<string>\"'</string>\n"},
    {"tab and newline stay", "<string>a\tb\nc</string>\n"},
    {"control characters", "<string>&#0;&#1;&#13;&#27;&#31;</string>\n"},
    {"non-characters", "<string>&#xFFFE;&#xFFFF;</string>\n"},
    {"unicode", "<string>größe 中文 🎉</string>\n"},
    {"empty data", "<data>\n</data>\n"},
    {"short data", "<data>\nAA==\n</data>\n"},
    {"empty array", "<array/>\n"},
    {"empty dict", "<dict/>\n"},
    {"nested", "<array>\n\t<dict>\n\t\t<key>a &amp; b</key>\n\t\t<array/>\n\t\t<key></key>\n\t\t<dict/>\n\t</dict>\n</array>\n"},
    {"uid", "<dict>\n\t<key>CF$UID</key>\n\t<integer>42</integer>\n</dict>\n"},
    {"uid max", "<dict>\n\t<key>CF$UID</key>\n\t<integer>18446744073709551615</integer>\n</dict>\n"},
    {"key order kept", "<dict>\n\t<key>z</key>\n\t<true/>\n\t<key>a</key>\n\t<false/>\n\t<key>m</key>\n\t<true/>\n</dict>\n"},
};

class Canonical : public testing::TestWithParam<Case> {};

TEST_P(Canonical, ReadsAndWritesBackIdenticallyInBothForms)
{
    const std::string text = document(GetParam().body);
    Parsed p = parseXml(text);
    ASSERT_TRUE(p.list) << p.error;
    EXPECT_EQ(xmlOf(p.list.get()), text);

    Parsed b = readBytes(binaryOf(p.list.get()));
    ASSERT_TRUE(b.list) << b.error;
    EXPECT_EQ(b.format, KS_FORMAT_BINARY);
    // The binary bytes themselves are not compared with anything; writing the list back as XML
    // shows whether type, value and key order came through.
    EXPECT_EQ(xmlOf(b.list.get()), text);
}

INSTANTIATE_TEST_SUITE_P(Values, Canonical, testing::ValuesIn(kCanonical),
                         [](const testing::TestParamInfo<Case> &info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names and needs them distinct. Other characters become an
                             // underscore, so "real inf" turns into real_inf and "real -inf" into
                             // real__inf; a new case must still differ from the others after this.
                             std::string n;
                             for (const char *c = info.param.name; *c; ++c)
                                 n += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return n;
                         });

// Base64 lines stay within 76 columns, a tab counting 8, as deep as the
// indentation leaves room for a group of four characters.
TEST(DataLines, WrapAtTheElementsIndentation)
{
    // 200 is 66 groups of three bytes and two bytes over, so the last group is padded and there
    // are 67 groups of four characters to wrap.
    std::string bytes(200, '\x5A');
    // Depth 9 is the last that fits: nine tabs take 72 of the 76 columns and leave one group of
    // four, while a tenth would leave nothing.
    for (int depth = 0; depth <= 9; ++depth) {
        std::string open, close;
        for (int k = 0; k < depth; ++k) {
            open += "<array>";
            close = "</array>" + close;
        }
        // 200 bytes as base64, with any line breaks the reader must skip.
        std::string b64;
        {
            // The writer itself makes the base64, from a list that is just a data value. The cut
            // starts after the six characters of the opening tag and keeps the line breaks.
            Owned d(KsDataCreate(nullptr, reinterpret_cast<const uint8_t *>(bytes.data()), int32_t(bytes.size())));
            std::string x = xmlOf(d.get());
            size_t a = x.find("<data>") + 6, z = x.find("</data>");
            b64 = x.substr(a, z - a);
        }
        Parsed p = parseXml("<plist>" + open + "<data>" + b64 + "</data>" + close + "</plist>");
        ASSERT_TRUE(p.list) << p.error;
        std::string x = xmlOf(p.list.get());
        std::string indent(size_t(depth), '\t');
        size_t from = x.find(indent + "<data>\n");
        // Checked before the addition, because adding to npos would wrap round to a small offset.
        // The seven characters added are the opening tag and its newline, so from becomes the
        // start of the first base64 line.
        ASSERT_NE(from, std::string::npos);
        from += indent.size() + 7;
        size_t end = x.find(indent + "</data>", from);
        size_t total = 0, lines = 0;
        for (size_t at = from; at < end;) {
            size_t nl = x.find('\n', at);
            std::string line = x.substr(at, nl - at);
            // Has to stop the test on a mismatch: the subtraction below is unsigned and would wrap
            // for a line shorter than its indentation.
            ASSERT_EQ(line.substr(0, indent.size()), indent) << "depth " << depth;
            size_t chars = line.size() - indent.size();
            EXPECT_LE(8 * size_t(depth) + chars, 76u) << "depth " << depth << ": " << line;
            EXPECT_EQ(chars % 4, 0u);
            total += chars;
            ++lines;
            at = nl + 1;
        }
        EXPECT_EQ(total, 268u) << "depth " << depth;  // 200 bytes encode to 268 characters
        EXPECT_GT(lines, 1u);
    }
}

TEST(DataLines, TopLevelLinesAreSeventySixCharacters)
{
    std::string bytes(57 * 2 + 1, '\x01');
    Owned d(KsDataCreate(nullptr, reinterpret_cast<const uint8_t *>(bytes.data()), int32_t(bytes.size())));
    std::string line;
    for (int k = 0; k < 19; ++k)
        line += "AQEB";  // 57 bytes make one full line
    EXPECT_EQ(xmlOf(d.get()), document("<data>\n" + line + "\n" + line + "\nAQ==\n</data>\n"));
}

TEST(Dates, SubSecondPartIsDroppedInXmlButKeptInBinary)
{
    Parsed p = parseXml("<plist><date>2020-05-06T07:08:09.75Z</date></plist>");
    ASSERT_TRUE(p.list) << p.error;
    EXPECT_EQ(xmlOf(p.list.get()), document("<date>2020-05-06T07:08:09Z</date>\n"));
    // Dates before the epoch round towards the past, not towards zero.
    Parsed q = parseXml("<plist><date>2000-12-31T23:59:59.5Z</date></plist>");
    ASSERT_TRUE(q.list) << q.error;
    // Counted from 2001-01-01 this date is -0.5 seconds. Rounding down gives -1, the last second
    // of 2000; cutting towards zero would give 2001-01-01T00:00:00Z.
    EXPECT_EQ(xmlOf(q.list.get()), document("<date>2000-12-31T23:59:59Z</date>\n"));

    // The binary form keeps the fraction: a fraction-free date differs.
    Parsed whole = parseXml("<plist><date>2020-05-06T07:08:09Z</date></plist>");
    std::string withFraction = binaryOf(p.list.get());
    EXPECT_NE(withFraction, binaryOf(whole.list.get()));
    Parsed back = readBytes(withFraction);
    ASSERT_TRUE(back.list) << back.error;
    // The XML text cannot show the fraction, so the binary bytes of the list read back are
    // compared with those it was read from.
    EXPECT_EQ(binaryOf(back.list.get()), withFraction);
}

TEST(Strings, EveryCodePointSurvivesXmlAndBinary)
{
    // All of U+0000..U+00FF and a spread above, through character references.
    std::string body = "<string>";
    // Steps by one up to 0x100 and by 1009 after that, so the sweep reaches the highest planes
    // with about 1100 further characters instead of a million.
    for (uint32_t cp = 0; cp < 0x110000; cp += cp < 0x100 ? 1 : 0x3F1) {
        // Surrogates are not characters and cannot be referred to on their own; the sweep would
        // land on two of them, 0xD9C7 and 0xDDB8.
        if (cp >= 0xD800 && cp <= 0xDFFF)
            continue;
        body += "&#" + std::to_string(cp) + ";";
    }
    body += "</string>";
    Parsed p = parseXml("<plist>" + body + "</plist>");
    ASSERT_TRUE(p.list) << p.error;
    // The writer keeps letters such as ö as they are, while the input spells each character as a
    // reference, so this first output and not the input is what the later texts are compared with.
    std::string x = xmlOf(p.list.get());
    Parsed again = parseXml(x);
    ASSERT_TRUE(again.list) << again.error;
    EXPECT_EQ(xmlOf(again.list.get()), x);
    Parsed b = readBytes(binaryOf(p.list.get()));
    ASSERT_TRUE(b.list) << b.error;
    EXPECT_EQ(xmlOf(b.list.get()), x);
    // Raw CR would come back as LF from any XML reader, so it is a reference.
    EXPECT_NE(x.find("&#13;"), std::string::npos);
    EXPECT_EQ(x.find('\r'), std::string::npos);
}

}  // namespace

namespace {

// Large containers are written in parts by several threads; the text must be
// exactly the one-piece text, in order.
TEST(LargeLists, AreWrittenInOrderAndWhole)
{
    // The array sits between two small entries, so a part written too early or too late would also
    // show against them.
    std::string input = "<plist><dict><key>first</key><true/><key>records</key><array>";
    std::string expected = "<dict>\n\t<key>first</key>\n\t<true/>\n\t<key>records</key>\n\t<array>\n";
    for (int k = 0; k < 20000; ++k) {
        std::string s = "r&amp;" + std::to_string(k);
        input += "<dict><key>n</key><integer>" + std::to_string(k) + "</integer><key>s</key><string>" + s +
                 "</string><key>d</key><data>AAE=</data></dict>";
        expected += "\t\t<dict>\n\t\t\t<key>n</key>\n\t\t\t<integer>" + std::to_string(k) +
                    "</integer>\n\t\t\t<key>s</key>\n\t\t\t<string>" + s +
                    "</string>\n\t\t\t<key>d</key>\n\t\t\t<data>\n\t\t\tAAE=\n\t\t\t</data>\n\t\t</dict>\n";
    }
    input += "</array><key>last</key><false/></dict></plist>";
    expected += "\t</array>\n\t<key>last</key>\n\t<false/>\n</dict>\n";
    Parsed p = parseXml(input);
    ASSERT_TRUE(p.list) << p.error;
    const std::string xml = xmlOf(p.list.get());
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both texts, megabytes long, on a
    // failure.
    EXPECT_TRUE(xml == document(expected)) << "the large list's text differs";
    Parsed b = readBytes(binaryOf(p.list.get()));
    ASSERT_TRUE(b.list) << b.error;
    EXPECT_TRUE(xmlOf(b.list.get()) == xml);
}

TEST(LargeLists, ALargeRootDictionaryKeepsItsKeyOrder)
{
    std::string input = "<plist><dict>", expected = "<dict>\n";
    // Counts down so that the keys arrive in neither alphabetical nor ascending order: a writer
    // that sorts them would put k0 first.
    for (int k = 9999; k >= 0; --k) {
        input += "<key>k" + std::to_string(k) + "</key><real>" + std::to_string(k) + ".5</real>";
        expected += "\t<key>k" + std::to_string(k) + "</key>\n\t<real>" + std::to_string(k) + ".5</real>\n";
    }
    Parsed p = parseXml(input + "</dict></plist>");
    ASSERT_TRUE(p.list) << p.error;
    EXPECT_TRUE(xmlOf(p.list.get()) == document(expected + "</dict>\n"));
}

}  // namespace
