// Large lists are read and written by several threads at once; what comes
// out, errors included, must be exactly what one thread would give.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <ostream>
#include <sys/resource.h>

#include "bplist_builder.h"
#include "support.h"

using namespace kstest;

namespace {

// Enough records that the reader splits the work: many objects, and one
// container with thousands of entries.
constexpr int kRecords = 20000;

// A binary list of records in an array, built by hand so that it can share
// one dictionary between records far apart (read by different threads) and
// carry corruptions at chosen records. `expected` gets its XML text.
struct Records {
    Bplist plist{4};
    std::vector<uint64_t> records;
    uint64_t nameKey = 0, tagsKey = 0, sharedKey = 0, shared = 0;
    std::string body;   // XML lines of the records, for the expected text

    Records()
    {
        nameKey = plist.add(Bplist::ascii("name"));
        tagsKey = plist.add(Bplist::ascii("tags"));
        sharedKey = plist.add(Bplist::ascii("shared"));
        const uint64_t commonText = plist.add(Bplist::ascii("common"));
        shared = plist.add(plist.dict({nameKey}, {commonText}));
    }

    // Record i: {name: "record i", tags: [i, "é i"], shared: S} where
    // records 10 and 15000 hold the shared dictionary.
    void addRecord(int i, const std::function<void(std::vector<uint64_t> &tags)> &editTags = {})
    {
        const uint64_t name = plist.add(Bplist::ascii("record " + std::to_string(i)));
        std::vector<uint16_t> units = {0xE9, ' '};
        for (char c : std::to_string(i))
            units.push_back(uint16_t(c));
        std::vector<uint64_t> tags = {plist.add(Bplist::integer(2, uint64_t(i))), plist.add(Bplist::utf16(units))};
        if (editTags)
            editTags(tags);
        const uint64_t tagArray = plist.add(plist.array(tags));
        const bool withShared = i == 10 || i == 15000;
        std::vector<uint64_t> keys = {nameKey, tagsKey}, values = {name, tagArray};
        if (withShared) {
            keys.push_back(sharedKey);
            values.push_back(shared);
        }
        records.push_back(plist.add(plist.dict(keys, values)));
        body += "\t<dict>\n\t\t<key>name</key>\n\t\t<string>record " + std::to_string(i) + "</string>\n"
                "\t\t<key>tags</key>\n\t\t<array>\n\t\t\t<integer>" + std::to_string(i) + "</integer>\n"
                "\t\t\t<string>\xC3\xA9 " + std::to_string(i) + "</string>\n\t\t</array>\n";
        if (withShared)
            body += "\t\t<key>shared</key>\n\t\t<dict>\n\t\t\t<key>name</key>\n\t\t\t<string>common</string>\n\t\t</dict>\n";
        body += "\t</dict>\n";
    }

    // The records as the top object, or (wrapped) under a key of a small
    // dictionary at the top, as large lists usually keep them.
    std::string file(bool wrapped = false)
    {
        uint64_t top = plist.add(plist.array(records));
        if (wrapped) {
            const uint64_t key = plist.add(Bplist::ascii("records"));
            top = plist.add(plist.dict({key}, {top}));
        }
        return plist.build(top);
    }
    std::string expected(bool wrapped = false) const
    {
        if (!wrapped)
            return document("<array>\n" + body + "</array>\n");
        std::string indented;
        for (size_t from = 0; from < body.size();) {
            size_t end = body.find('\n', from) + 1;
            indented += "\t" + body.substr(from, end - from);
            from = end;
        }
        return document("<dict>\n\t<key>records</key>\n\t<array>\n" + indented + "\t</array>\n</dict>\n");
    }
};

TEST(LargeBinary, ReadsExactlyAsOneThreadWould)
{
    Records r;
    for (int i = 0; i < kRecords; ++i)
        r.addRecord(i);
    for (bool wrapped : {false, true}) {
        Parsed p = readBytes(r.file(wrapped));
        ASSERT_TRUE(p.list) << p.error;
        EXPECT_EQ(p.format, KS_FORMAT_BINARY);
        EXPECT_TRUE(xmlOf(p.list.get()) == r.expected(wrapped)) << "wrapped: " << wrapped;
    }
}

// Each case spoils some records; the error must be the first one met in
// the order of the file's tree, wherever the threads found theirs.
struct Spoiled {
    const char *name;
    std::vector<int> at;   // records to spoil
    enum { BadText, Loop, Deep } how;
    std::string error;     // expected, with OBJECT for the first spoiled record's object
};

void PrintTo(const Spoiled &c, std::ostream *os) { *os << c.name; }

class LargeBinaryErrors : public testing::TestWithParam<Spoiled> {};

TEST_P(LargeBinaryErrors, ReportTheFirstInTreeOrder)
{
    const Spoiled &c = GetParam();
    Records r;
    uint64_t firstObject = 0;
    for (int i = 0; i < kRecords; ++i) {
        const bool spoil = std::find(c.at.begin(), c.at.end(), i) != c.at.end();
        if (!spoil) {
            r.addRecord(i);
            continue;
        }
        r.addRecord(i, [&](std::vector<uint64_t> &tags) {
            uint64_t bad = 0;
            switch (c.how) {
            case Spoiled::BadText:
                bad = r.plist.add(Bplist::utf16({0xD800}));
                break;
            case Spoiled::Loop:
                // The next object added is this record's tag array.
                bad = r.plist.add(Bplist::integer(0, 0)) + 1;
                break;
            case Spoiled::Deep: {
                bad = r.plist.add(r.plist.array({}));
                for (int level = 0; level < 600; ++level)
                    bad = r.plist.add(r.plist.array({bad}));
                break;
            }
            }
            tags.push_back(bad);
            if (firstObject == 0)
                firstObject = bad;
        });
    }
    std::string expected = c.error;
    if (size_t pos = expected.find("OBJECT"); pos != std::string::npos)
        expected.replace(pos, 6, std::to_string(firstObject));
    Parsed p = readBytes(r.file());
    EXPECT_FALSE(p.list);
    EXPECT_EQ(p.error, expected);
}

INSTANTIATE_TEST_SUITE_P(
    LargeBinary, LargeBinaryErrors,
    testing::Values(
        Spoiled{"BadTextLate", {17000}, Spoiled::BadText,
                "Binary property list error: object OBJECT: invalid UTF-16 (unpaired surrogate)."},
        Spoiled{"BadTextEarlyAndLate", {100, 17000}, Spoiled::BadText,
                "Binary property list error: object OBJECT: invalid UTF-16 (unpaired surrogate)."},
        Spoiled{"LoopLate", {12000}, Spoiled::Loop,
                "Binary property list error: object OBJECT: a reference loops back to an object that contains it."},
        Spoiled{"TooDeepLate", {19000}, Spoiled::Deep, "Binary property list error: nesting deeper than 512 levels."}),
    [](const testing::TestParamInfo<Spoiled> &info) { return std::string(info.param.name); });

// A list whose text is larger than one write buffer and than the size from
// which files are read by several threads.
std::string largeXml()
{
    std::string body = "<array>\n";
    for (int k = 0; k < 120000; ++k)
        body += "\t<string>entry " + std::to_string(k) + " of a list that is long enough to be split up</string>\n";
    return document(body + "</array>\n");
}

TEST(LargeXml, StreamedFileMatchesTheTextAndReadsBack)
{
    const std::string text = largeXml();
    ASSERT_GT(text.size(), size_t(8) << 20);
    Parsed p = parseXml(text);
    ASSERT_TRUE(p.list) << p.error;
    TempDir dir;
    const std::string path = dir.file("large.plist");
    // Two lists into one stream: the second follows the first exactly.
    Owned stream(KsWriteStreamCreateWithFile(nullptr, makeUrl(path).get()));
    ASSERT_TRUE(KsWriteStreamOpen(stream.get()));
    EXPECT_EQ(KsPropertyListWriteToStream(p.list.get(), stream.get(), KS_FORMAT_XML, nullptr), int32_t(text.size()));
    Owned small = parseXml("<plist><true/></plist>").list;
    const std::string smallText = xmlOf(small.get());
    EXPECT_EQ(KsPropertyListWriteToStream(small.get(), stream.get(), KS_FORMAT_XML, nullptr), int32_t(smallText.size()));
    KsWriteStreamClose(stream.get());
    EXPECT_TRUE(slurp(path) == text + smallText) << "the file differs from the list's text";

    ASSERT_EQ(writeFile(p.list.get(), path, KS_FORMAT_XML), int32_t(text.size()));
    Parsed back = readFile(path);
    ASSERT_TRUE(back.list) << back.error;
    EXPECT_TRUE(xmlOf(back.list.get()) == text) << "the file read back differs";
}

TEST(LargeBinary, StreamedAfterAnotherListStandsOnItsOwnAndReadsBack)
{
    const std::string text = largeXml();
    Parsed p = parseXml(text);
    ASSERT_TRUE(p.list) << p.error;
    Owned small = parseXml("<plist><array><string>first</string><true/></array></plist>").list;
    const std::string smallBytes = binaryOf(small.get());
    TempDir dir;
    const std::string path = dir.file("large.bplist");
    // The large list follows a small one in the same stream: its offsets
    // count from its own start.
    Owned stream(KsWriteStreamCreateWithFile(nullptr, makeUrl(path).get()));
    ASSERT_TRUE(KsWriteStreamOpen(stream.get()));
    EXPECT_EQ(KsPropertyListWriteToStream(small.get(), stream.get(), KS_FORMAT_BINARY, nullptr),
              int32_t(smallBytes.size()));
    const int32_t n = KsPropertyListWriteToStream(p.list.get(), stream.get(), KS_FORMAT_BINARY, nullptr);
    KsWriteStreamClose(stream.get());
    const std::string bytes = slurp(path);
    ASSERT_GT(n, 0);
    ASSERT_EQ(bytes.size(), smallBytes.size() + size_t(n));
    EXPECT_TRUE(bytes.substr(0, smallBytes.size()) == smallBytes);
    Parsed back = readBytes(std::string_view(bytes).substr(smallBytes.size()));
    ASSERT_TRUE(back.list) << back.error;
    EXPECT_TRUE(xmlOf(back.list.get()) == text) << "the list read back differs";
}

class LargeStreamedWrite : public ::testing::TestWithParam<int32_t> {};

TEST_P(LargeStreamedWrite, AFailureLeavesTheOldBytes)
{
    Parsed p = parseXml(largeXml());
    ASSERT_TRUE(p.list) << p.error;
    TempDir dir;
    const std::string target = dir.file("a.plist");
    spit(target, "old bytes");
    const int32_t format = GetParam();
    int code = inChild([&] {
        // Fails part-way, with several threads writing.
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = {size_t(3) << 20, size_t(3) << 20};
        setrlimit(RLIMIT_FSIZE, &limit);
        Owned stream(KsWriteStreamCreateWithFile(nullptr, makeUrl(target).get()));
        if (!KsWriteStreamOpen(stream.get()))
            return 2;
        KsStringRef error = nullptr;
        int32_t n = KsPropertyListWriteToStream(p.list.get(), stream.get(), format, &error);
        const bool saysWhy = textOf(error).find("Could not write the file") == 0;
        KsRelease(error);
        KsWriteStreamClose(stream.get());
        return n < 0 && saysWhy ? 0 : 3;
    });
    EXPECT_EQ(code, 0) << "the write must report the failure";
    EXPECT_EQ(slurp(target), "old bytes");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"a.plist"});
}

INSTANTIATE_TEST_SUITE_P(Forms, LargeStreamedWrite, ::testing::Values(KS_FORMAT_XML, KS_FORMAT_BINARY),
                         [](const ::testing::TestParamInfo<int32_t> &info) {
                             return std::string(info.param == KS_FORMAT_XML ? "Xml" : "Binary");
                         });

}  // namespace
