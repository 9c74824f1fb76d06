// Binary lists: every object type and width the reader must take, every
// corruption it must refuse, and the shape of what the writer produces.
#include <gtest/gtest.h>

#include <functional>

#include "bplist_builder.h"
#include "support.h"

using namespace kstest;

namespace {

std::string testName(const char *name)
{
    std::string n;
    for (const char *c = name; *c; ++c)
        n += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return n;
}

// One object as the whole list.
std::string single(const std::string &object)
{
    Bplist b;
    b.add(object);
    return b.build();
}

struct Good {
    const char *name;
    std::function<std::string()> file;
    const char *body;
};

const Good kGood[] = {
    {"int 1 byte", [] { return single(Bplist::integer(0, 0xFF)); }, "<integer>255</integer>\n"},
    {"int 2 bytes", [] { return single(Bplist::integer(1, 0xFFFF)); }, "<integer>65535</integer>\n"},
    {"int 4 bytes", [] { return single(Bplist::integer(2, 0xFFFFFFFF)); }, "<integer>4294967295</integer>\n"},
    {"int 8 bytes is signed", [] { return single(Bplist::integer(3, UINT64_MAX)); }, "<integer>-1</integer>\n"},
    {"int 16 bytes unsigned", [] { return single(std::string("\x14") + be(0, 8) + be(UINT64_MAX, 8)); },
     "<integer>18446744073709551615</integer>\n"},
    {"int 16 bytes negative", [] { return single(std::string("\x14") + be(UINT64_MAX, 8) + be(1ull << 63, 8)); },
     "<integer>-9223372036854775808</integer>\n"},
    {"real 4 bytes", [] { return single(std::string("\x22") + be(0x3FC00000, 4)); }, "<real>1.5</real>\n"},
    {"real 8 bytes", [] { return single(std::string("\x23") + be(0x400921FB54442D18ull, 8)); },
     "<real>3.141592653589793</real>\n"},
    {"date", [] { return single(std::string("\x33") + be(0x41C5B9F040000000ull, 8)); },
     "<date>2024-02-07T16:00:00Z</date>\n"},
    {"data", [] { return single("\x43" "abc"); }, "<data>\nYWJj\n</data>\n"},
    {"ascii with long length", [] { return single(Bplist::ascii("abcdefghijklmnopqrst")); },
     "<string>abcdefghijklmnopqrst</string>\n"},
    {"utf16 with surrogate pair", [] { return single(Bplist::utf16({0x00E9, 0xD83C, 0xDF89, 0x4E2D})); },
     "<string>é🎉中</string>\n"},
    {"uid 1 byte", [] { return single("\x80\x05"); },
     "<dict>\n\t<key>CF$UID</key>\n\t<integer>5</integer>\n</dict>\n"},
    {"uid 2 bytes", [] { return single(std::string("\x81\x01\x00", 3)); },
     "<dict>\n\t<key>CF$UID</key>\n\t<integer>256</integer>\n</dict>\n"},
    {"booleans",
     [] {
         Bplist b;
         b.add(b.array({1, 2}));
         b.add("\x09");
         b.add("\x08");
         return b.build();
     },
     "<array>\n\t<true/>\n\t<false/>\n</array>\n"},
    {"shared objects",
     [] {
         Bplist b;
         b.add(b.array({1, 2, 1, 2}));
         b.add(Bplist::ascii("s"));
         b.add(b.array({1}));
         return b.build();
     },
     "<array>\n\t<string>s</string>\n\t<array>\n\t\t<string>s</string>\n\t</array>\n\t<string>s</string>\n"
     "\t<array>\n\t\t<string>s</string>\n\t</array>\n</array>\n"},
    {"dict keeps file order",
     [] {
         Bplist b;
         b.add(b.dict({1, 2}, {3, 4}));
         b.add(Bplist::ascii("zz"));
         b.add(Bplist::ascii("aa"));
         b.add(Bplist::integer(0, 1));
         b.add(Bplist::integer(0, 2));
         return b.build();
     },
     "<dict>\n\t<key>zz</key>\n\t<integer>1</integer>\n\t<key>aa</key>\n\t<integer>2</integer>\n</dict>\n"},
    {"three-byte references and offsets",
     [] {
         Bplist b(3, 3);
         b.add(b.array({1, 2}));
         b.add(Bplist::ascii("x"));
         b.add(Bplist::integer(0, 7));
         return b.build();
     },
     "<array>\n\t<string>x</string>\n\t<integer>7</integer>\n</array>\n"},
    {"eight-byte references and offsets",
     [] {
         Bplist b(8, 8);
         b.add(b.array({1}));
         b.add(Bplist::ascii("y"));
         return b.build();
     },
     "<array>\n\t<string>y</string>\n</array>\n"},
    {"top object not first",
     [] {
         Bplist b;
         b.add(Bplist::ascii("unused"));
         b.add(Bplist::ascii("top"));
         return b.build(1);
     },
     "<string>top</string>\n"},
};

class GoodBinary : public testing::TestWithParam<Good> {};

TEST_P(GoodBinary, ReadsAsExpected)
{
    Parsed p = readBytes(GetParam().file());
    ASSERT_TRUE(p.list) << p.error;
    EXPECT_EQ(p.format, KS_FORMAT_BINARY);
    EXPECT_EQ(xmlOf(p.list.get()), document(GetParam().body));
}

INSTANTIATE_TEST_SUITE_P(Binary, GoodBinary, testing::ValuesIn(kGood),
                         [](const testing::TestParamInfo<Good> &i) { return testName(i.param.name); });

struct BadCase {
    const char *name;
    std::function<std::string()> file;
    const char *words;
};

std::string nested(int levels)
{
    Bplist b(2);
    for (int k = 0; k < levels; ++k)
        b.add(b.array({uint64_t(k + 1)}));
    b.add("\x09");
    return b.build();
}

const BadCase kBad[] = {
    {"header only", [] { return std::string("bplist00"); }, "truncated"},
    {"no room for trailer", [] { return std::string("bplist00\x09") + std::string(20, '\0'); }, "truncated"},
    {"unknown version", [] { std::string f = single("\x09"); f[6] = '1'; f[7] = '5'; return f; },
     "unsupported version \"15\""},
    {"offset size zero", [] { Bplist b; b.add("\x09"); return b.build(0, [](auto &t) { t.offsetSize = 0; }); },
     "offset size 0"},
    {"reference size nine", [] { Bplist b; b.add("\x09"); return b.build(0, [](auto &t) { t.refSize = 9; }); },
     "reference size 9"},
    {"no objects", [] { Bplist b; b.add("\x09"); return b.build(0, [](auto &t) { t.objects = 0; }); }, "no objects"},
    {"top out of range", [] { Bplist b; b.add("\x09"); return b.build(3); }, "top object 3 out of range"},
    {"table outside file", [] { Bplist b; b.add("\x09"); return b.build(0, [](auto &t) { t.tableOffset = 1000; }); },
     "offset table"},
    {"table size overflows",
     [] { Bplist b; b.add("\x09"); return b.build(0, [](auto &t) { t.objects = 1ull << 62; t.offsetSize = 8; }); },
     "offset table"},
    {"object offset out of range",
     [] {
         Bplist b;
         b.add("\x09");
         std::string f = b.build();
         f[f.size() - 33] = char(0xF0);  // the one offset entry
         return f;
     },
     "offset 240 out of range"},
    {"reference out of range", [] { Bplist b; b.add(b.array({9})); return b.build(); }, "reference 9 out of range"},
    // Objects are numbered from 0: a reference equal to the count is the
    // first one past the tables.
    {"reference equal to the object count",
     [] {
         Bplist b;
         b.add(b.array({1, 2}));
         b.add("\x09");
         return b.build();
     },
     "reference 2 out of range"},
    {"dict value equal to the object count",
     [] {
         Bplist b;
         b.add(b.dict({1}, {2}));
         b.add(Bplist::ascii("k"));
         return b.build();
     },
     "reference 2 out of range"},
    {"array contains itself", [] { Bplist b; b.add(b.array({0})); return b.build(); }, "loops back"},
    {"loop through a dict",
     [] {
         Bplist b;
         b.add(b.array({1}));
         b.add(b.dict({2}, {0}));
         b.add(Bplist::ascii("k"));
         return b.build();
     },
     "loops back"},
    {"string past the end", [] { return single("\x5A" "abc"); }, "past the end"},
    {"huge string length", [] { return single("\x5F\x13\x7F\xFF\xFF\xFF\xFF\xFF\xFF\xFF" "a"); }, "past the end"},
    {"negative length", [] { return single("\x5F\x13\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF" "a"); }, "negative length"},
    {"malformed length", [] { return single("\x5F\x23" "abc"); }, "malformed length"},
    // A length is an integer of 1, 2, 4 or 8 bytes; a 16-byte one is not.
    {"length of 16 bytes", [] { return single("\x5F\x14" + be(0, 8) + be(3, 8) + "abc"); }, "malformed length"},
    {"array count of 16 bytes", [] { return single("\xAF\x14" + be(0, 8) + be(0, 8)); }, "malformed length"},
    {"huge array count", [] { return single("\xAF\x12\xFF\xFF\xFF\xFF"); }, "past the end"},
    {"utf16 past the end", [] { return single(std::string("\x63\x00\x41", 3)); }, "past the end"},
    {"data past the end", [] { return single("\x45" "ab"); }, "past the end"},
    {"integer past the end", [] { return single("\x13\x01\x02"); }, "past the end"},
    {"key not a string",
     [] {
         Bplist b;
         b.add(b.dict({1}, {1}));
         b.add(Bplist::integer(0, 1));
         return b.build();
     },
     "key is not a string"},
    {"duplicate key",
     [] {
         Bplist b;
         b.add(b.dict({1, 2}, {3, 3}));
         b.add(Bplist::ascii("a"));
         b.add(Bplist::utf16({'a'}));
         b.add("\x09");
         return b.build();
     },
     "duplicate key \"a\""},
    {"lone low surrogate", [] { return single(Bplist::utf16({0x41, 0xDC00})); }, "invalid UTF-16"},
    {"high surrogate at end", [] { return single(Bplist::utf16({0xD83C})); }, "invalid UTF-16"},
    {"null object", [] { return single(std::string(1, '\0')); }, "unsupported object type 0x00"},
    {"set object", [] { return single("\xC0"); }, "unsupported object type 0xC0"},
    {"integer of 32 bytes", [] { return single("\x15" + std::string(32, '\0')); }, "unsupported size"},
    {"16-byte integer out of range", [] { return single(std::string("\x14") + be(1, 8) + be(0, 8)); },
     "integer out of range"},
    {"real of 2 bytes", [] { return single(std::string("\x21\x00\x00", 3)); }, "unsupported size"},
    {"date not a number", [] { return single(std::string("\x33") + be(0x7FF8000000000000ull, 8)); },
     "date out of range"},
    {"date after year 9999", [] { return single(std::string("\x33") + be(0x4340000000000000ull, 8)); },
     "date out of range"},
    {"uid wider than 64 bits", [] { return single(std::string("\x88\x01", 2) + std::string(8, '\0')); },
     "UID out of range"},
    {"non-ascii in ascii string", [] { return single("\x52\xC3\xA9"); }, "non-ASCII"},
    {"nesting past the limit", [] { return nested(513); }, "nesting deeper than 512"},
    {"shared objects expand to a huge tree",
     [] {
         // Each array holds the previous one twice: 2^60 values from a few
         // hundred bytes.
         Bplist b;
         b.add("\x09");
         for (int k = 1; k <= 60; ++k)
             b.add(b.array({uint64_t(k - 1), uint64_t(k - 1)}));
         return b.build(60);
     },
     "far larger than the file"},
};

class BadBinary : public testing::TestWithParam<BadCase> {};

TEST_P(BadBinary, IsRefusedWithAReason)
{
    Parsed p = readBytes(GetParam().file());
    ASSERT_FALSE(p.list) << xmlOf(p.list.get());
    EXPECT_NE(p.error.find(GetParam().words), std::string::npos) << p.error;
    EXPECT_NE(p.error.find("Binary property list"), std::string::npos) << p.error;
}

INSTANTIATE_TEST_SUITE_P(Binary, BadBinary, testing::ValuesIn(kBad),
                         [](const testing::TestParamInfo<BadCase> &i) { return testName(i.param.name); });

TEST(BinaryDepth, SharedSubtreeMetDeeperStillCountsItsHeight)
{
    // Object 1 starts a chain of 400 nested arrays, first met at depth 1. The
    // root's second entry reaches the same chain through 200 more levels:
    // 601 levels in all.
    Bplist b(2);
    b.add(b.array({1, 402}));
    for (int k = 0; k < 400; ++k)
        b.add(b.array({uint64_t(k + 2)}));
    b.add("\x09");  // object 401
    for (int k = 0; k < 200; ++k)
        b.add(b.array({k == 199 ? 1 : uint64_t(403 + k)}));
    Parsed p = readBytes(b.build());
    ASSERT_FALSE(p.list);
    EXPECT_NE(p.error.find("nesting deeper than 512"), std::string::npos) << p.error;

    // Without the long detour the same chain is fine.
    Bplist ok(2);
    ok.add(ok.array({1, 1}));
    for (int k = 0; k < 400; ++k)
        ok.add(ok.array({uint64_t(k + 2)}));
    ok.add("\x09");
    Parsed q = readBytes(ok.build());
    EXPECT_TRUE(q.list) << q.error;
}

TEST(BinaryTruncation, EveryPrefixOfAValidFileIsRefusedCleanly)
{
    Parsed p = parseXml("<plist><dict><key>a</key><array><string>é</string><integer>300</integer>"
                        "<real>2.5</real><date>2001-01-01T00:00:00Z</date><data>AAEC</data></array>"
                        "<key>b</key><dict><key>CF$UID</key><integer>3</integer></dict></dict></plist>");
    ASSERT_TRUE(p.list) << p.error;
    std::string full = binaryOf(p.list.get());
    for (size_t n = 1; n < full.size(); ++n) {
        Parsed cut = readBytes(full.substr(0, n));
        EXPECT_FALSE(cut.list) << "prefix of " << n << " bytes";
    }
}

// --- the writer ---------------------------------------------------------------------

struct Trailer {
    unsigned offsetSize, refSize;
    uint64_t objects, top, tableOffset;
};

Trailer trailerOf(const std::string &f)
{
    auto num = [&](size_t at) {
        uint64_t v = 0;
        for (size_t k = 0; k < 8; ++k)
            v = (v << 8) | static_cast<unsigned char>(f[at + k]);
        return v;
    };
    size_t t = f.size() - 32;
    return {static_cast<unsigned char>(f[t + 6]), static_cast<unsigned char>(f[t + 7]), num(t + 8), num(t + 16),
            num(t + 24)};
}

std::string binaryOfXml(const std::string &body)
{
    Parsed p = parseXml("<plist>" + body + "</plist>");
    EXPECT_TRUE(p.list) << p.error;
    return p.list ? binaryOf(p.list.get()) : std::string();
}

TEST(BinaryWriter, StoresEqualScalarsOnce)
{
    std::string f = binaryOfXml(
        "<array><string>a</string><string>a</string><integer>1</integer><integer>1</integer>"
        "<real>1</real><real>1</real><date>2001-01-01T00:00:00Z</date><date>2001-01-01T00:00:00Z</date>"
        "<data>AA==</data><data>AA==</data><true/><true/>"
        "<dict><key>a</key><integer>1</integer></dict></array>");
    ASSERT_EQ(f.substr(0, 8), "bplist00");
    // array, "a", 1, 1.0, date, data, true, dict: the key "a" is the string "a".
    EXPECT_EQ(trailerOf(f).objects, 8u);
    EXPECT_EQ(trailerOf(f).top, 0u);
}

TEST(BinaryWriter, KeepsValuesOfDifferentTypesOrBitsApart)
{
    // 0 and -0.0, integer 1 and real 1, UID 1 and integer 1, data "a" and string "a".
    std::string f = binaryOfXml(
        "<array><real>0</real><real>-0</real><integer>1</integer><real>1</real>"
        "<dict><key>CF$UID</key><integer>1</integer></dict><data>YQ==</data><string>a</string></array>");
    EXPECT_EQ(trailerOf(f).objects, 8u);
    Parsed back = readBytes(f);
    ASSERT_TRUE(back.list) << back.error;
    EXPECT_NE(xmlOf(back.list.get()).find("<real>-0</real>"), std::string::npos);
}

TEST(BinaryWriter, UsesTheSmallestIntegerWidths)
{
    struct W {
        const char *text;
        std::string encoded;
    };
    const W widths[] = {
        {"0", std::string("\x10\x00", 2)},
        {"255", "\x10\xFF"},
        {"256", std::string("\x11\x01\x00", 3)},
        {"65536", std::string("\x12\x00\x01\x00\x00", 5)},
        {"4294967296", std::string("\x13\x00\x00\x00\x01\x00\x00\x00\x00", 9)},
        {"-1", "\x13\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF"},
        {"9223372036854775808", std::string("\x14") + be(0, 8) + be(1ull << 63, 8)},
    };
    for (const W &w : widths) {
        std::string f = binaryOfXml(std::string("<integer>") + w.text + "</integer>");
        EXPECT_EQ(f.substr(8, w.encoded.size()), w.encoded) << w.text;
        EXPECT_EQ(trailerOf(f).tableOffset, 8 + w.encoded.size()) << w.text;
    }
}

TEST(BinaryWriter, ReferenceAndOffsetSizesGrowOnlyWhenNeeded)
{
    auto ints = [](int n) {
        std::string s = "<array>";
        for (int k = 0; k < n; ++k)
            s += "<integer>" + std::to_string(k) + "</integer>";
        return s + "</array>";
    };
    // The array and 255 integers: references up to 255 fit in a byte.
    Trailer a = trailerOf(binaryOfXml(ints(255)));
    EXPECT_EQ(a.objects, 256u);
    EXPECT_EQ(a.refSize, 1u);
    Trailer b = trailerOf(binaryOfXml(ints(256)));
    EXPECT_EQ(b.refSize, 2u);

    Trailer small = trailerOf(binaryOfXml("<array><string>x</string></array>"));
    EXPECT_EQ(small.offsetSize, 1u);
    Trailer wide = trailerOf(binaryOfXml("<array><string>" + std::string(300, 'x') + "</string><true/></array>"));
    EXPECT_EQ(wide.offsetSize, 2u);
}

TEST(BinaryWriter, WritesNonAsciiStringsAsUtf16)
{
    std::string f = binaryOfXml("<string>a🎉</string>");
    // Three UTF-16 units: 'a' and the surrogate pair.
    EXPECT_EQ(f.substr(8, 7), std::string("\x63\x00\x61\xD8\x3C\xDF\x89", 7));
}

}  // namespace
