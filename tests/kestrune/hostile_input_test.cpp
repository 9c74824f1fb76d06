// Hostile inputs: files made to blow up the XML text, dates at the ends of
// the range, inputs larger than the interface can count. Each is refused
// with a message, or read so that both writers write it and it reads back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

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

// Every accepted list keeps its promise: both writers write it, the binary
// form reads back to the same bytes and the XML text to the same text.
void expectWritableAndStable(KsPropertyListRef list)
{
    const std::string xml = xmlOf(list);
    ASSERT_FALSE(xml.empty());
    Parsed again = parseXml(xml);
    ASSERT_TRUE(again.list) << again.error;
    EXPECT_EQ(xmlOf(again.list.get()), xml);
    const std::string binary = binaryOf(list);
    Parsed back = readBytes(binary);
    ASSERT_TRUE(back.list) << back.error;
    EXPECT_EQ(binaryOf(back.list.get()), binary);
    EXPECT_EQ(xmlOf(back.list.get()), xml);
}

struct HostileFile {
    const char *file;       // in fixtures/hostile
    const char *refusal;    // words of the message, or null when it reads
    const char *body;       // the standard text when it reads
};

const HostileFile kHostileFiles[] = {
    {"deep_shared.bplist", "its XML text would be far larger than the file (more than 64 times its size plus 16 MiB)",
     nullptr},
    {"date_rounds_into_year_10000.plist", "line 1, column 8: date out of range \"9999-12-31T23:59:59.99999999Z\"",
     nullptr},
    {"reference_with_forty_zeros.plist", nullptr, "<string>A</string>\n"},
    {"reference_equal_to_the_count.bplist", "object 0: reference 9 out of range", nullptr},
};

class Hostile : public testing::TestWithParam<HostileFile> {};

TEST_P(Hostile, IsRefusedWithItsMessageOrReadWhole)
{
    const HostileFile &h = GetParam();
    Parsed p = readFile(fixturePath(std::string("hostile/") + h.file));
    if (h.refusal != nullptr) {
        ASSERT_FALSE(p.list) << xmlOf(p.list.get()).substr(0, 200);
        EXPECT_NE(p.error.find(h.refusal), std::string::npos) << p.error;
        return;
    }
    ASSERT_TRUE(p.list) << p.error;
    EXPECT_EQ(xmlOf(p.list.get()), document(h.body));
    expectWritableAndStable(p.list.get());
}

INSTANTIATE_TEST_SUITE_P(Files, Hostile, testing::ValuesIn(kHostileFiles),
                         [](const testing::TestParamInfo<HostileFile> &i) { return testName(i.param.file); });

TEST(Expansion, TheBoundGrowsWithTheFileAndCountsIndentation)
{
    // A container of n references to one string at the end of a chain of
    // arrays: the text grows with n times the depth, the file with n.
    auto file = [](size_t n, int chain) {
        Bplist b(4);
        for (int k = 0; k < chain; ++k)
            b.add(b.array({uint64_t(k + 1)}));
        b.add(b.array(std::vector<uint64_t>(n, uint64_t(chain + 1))));
        b.add(Bplist::ascii(std::string(100, 'x')));
        return b.build();
    };
    // 24 MB of text from 0.8 MB: more than the fixed 16 MiB, within 64 times.
    const std::string wide = file(200000, 0);
    Parsed shallow = readBytes(wide);
    ASSERT_TRUE(shallow.list) << shallow.error;
    EXPECT_GT(xmlOf(shallow.list.get()).size(), size_t(16) << 20);
    // Two fifths of the references, 500 levels down: 50 MB from 0.33 MB.
    Parsed deep = readBytes(file(80000, 500));
    EXPECT_FALSE(deep.list);
    EXPECT_NE(deep.error.find("far larger than the file"), std::string::npos) << deep.error;
}

TEST(Expansion, CompactDeepXmlIsBoundToo)
{
    // Values 500 levels deep, written without indentation: each seven-byte
    // <true/> becomes 508 bytes of text.
    std::string open, close;
    for (int k = 0; k < 500; ++k) {
        open += "<array>";
        close += "</array>";
    }
    auto input = [&](size_t values) {
        std::string s = "<plist>" + open;
        for (size_t k = 0; k < values; ++k)
            s += "<true/>";
        return s + close + "</plist>";
    };
    Parsed small = parseXml(input(1000));
    ASSERT_TRUE(small.list) << small.error;
    Parsed large = parseXml(input(400000));
    ASSERT_FALSE(large.list);
    EXPECT_NE(large.error.find("its XML text would be far larger than the input"), std::string::npos) << large.error;
    EXPECT_NE(large.error.find("line 1, column "), std::string::npos) << large.error;
}

// --- dates at the ends of the range -------------------------------------------------

struct XmlDate {
    const char *text;
    const char *written;  // null: refused as out of range
};

const XmlDate kXmlDates[] = {
    {"0001-01-01T00:00:00Z", "0001-01-01T00:00:00Z"},
    {"0001-01-01T00:00:00.999Z", "0001-01-01T00:00:00Z"},
    {"1-01-01T00:00:00.5Z", "0001-01-01T00:00:00Z"},
    {"0000-12-31T23:59:59.99999999Z", nullptr},
    {"9999-12-31T23:59:59Z", "9999-12-31T23:59:59Z"},
    {"9999-12-31T23:59:59.5Z", "9999-12-31T23:59:59Z"},
    {"9999-12-31T23:59:59.9999Z", "9999-12-31T23:59:59Z"},
    {"9999-12-31T23:59:59.99999999Z", nullptr},
    {"9999-12-31T23:59:59.999999999999999999999Z", nullptr},
    {"2001-01-01T00:00:00.99999999999999999999Z", "2001-01-01T00:00:01Z"},
};

TEST(Dates, XmlDatesAreCheckedAfterTheFractionIsAdded)
{
    for (const XmlDate &d : kXmlDates) {
        Parsed p = parseXml(std::string("<plist><date>") + d.text + "</date></plist>");
        if (d.written == nullptr) {
            EXPECT_FALSE(p.list) << d.text;
            EXPECT_NE(p.error.find("date out of range"), std::string::npos) << d.text << ": " << p.error;
            continue;
        }
        ASSERT_TRUE(p.list) << d.text << ": " << p.error;
        EXPECT_EQ(xmlOf(p.list.get()), document(std::string("<date>") + d.written + "</date>\n")) << d.text;
        expectWritableAndStable(p.list.get());
    }
}

struct BinaryDate {
    const char *name;
    uint64_t bits;
    const char *written;  // null: refused
};

const BinaryDate kBinaryDates[] = {
    {"first second of year 1", 0xC22D63C37F000000ull, "0001-01-01T00:00:00Z"},
    {"just before year 1", 0xC22D63C37F000001ull, nullptr},
    {"half a second into year 1", 0xC22D63C37EFF0000ull, "0001-01-01T00:00:00Z"},
    {"the last double of year 9999", 0x424D62D23C7FFFFFull, "9999-12-31T23:59:59Z"},
    {"the first instant of year 10000", 0x424D62D23C800000ull, nullptr},
    {"infinity", 0x7FF0000000000000ull, nullptr},
};

TEST(Dates, BinaryDatesAtTheEndsKeepEveryBitOrAreRefused)
{
    for (const BinaryDate &d : kBinaryDates) {
        Bplist b;
        b.add(std::string("\x33") + be(d.bits, 8));
        const std::string file = b.build();
        Parsed p = readBytes(file);
        if (d.written == nullptr) {
            EXPECT_FALSE(p.list) << d.name;
            EXPECT_NE(p.error.find("date out of range"), std::string::npos) << d.name << ": " << p.error;
            continue;
        }
        ASSERT_TRUE(p.list) << d.name << ": " << p.error;
        EXPECT_EQ(xmlOf(p.list.get()), document(std::string("<date>") + d.written + "</date>\n")) << d.name;
        EXPECT_EQ(binaryOf(p.list.get()).substr(8, 9), std::string("\x33") + be(d.bits, 8)) << d.name;
        expectWritableAndStable(p.list.get());
    }
}

// --- input larger than a length can count ---------------------------------------------

long peakKilobytes()
{
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

TEST(InputSize, AFileOver2GiBIsRefusedWithoutReadingIt)
{
    TempDir dir;
    const std::string path = dir.file("huge.plist");
    // Sparse: it takes no room on the disk, and reading it would take 2 GiB
    // of memory, which the peak would show.
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, off_t(INT32_MAX) + 1), 0);
    close(fd);
    const long before = peakKilobytes();
    Parsed p = readFile(path);
    EXPECT_FALSE(p.list);
    EXPECT_NE(p.error.find("too large"), std::string::npos) << p.error;
    EXPECT_NE(p.error.find("2147483647 bytes"), std::string::npos) << p.error;
    EXPECT_LT(peakKilobytes() - before, 64 * 1024) << "the file must not have been read";

    // A length within the limit reads only that much of the same file.
    Owned stream(KsReadStreamCreateWithFile(nullptr, makeUrl(path).get()));
    ASSERT_TRUE(KsReadStreamOpen(stream.get()));
    KsStringRef error = nullptr;
    Owned list(KsPropertyListCreateFromStream(nullptr, stream.get(), 4096, 0, nullptr, &error));
    Owned errorRef(error);
    EXPECT_FALSE(list);
    EXPECT_EQ(textOf(error).find("too large"), std::string::npos) << textOf(error);
}

}  // namespace
