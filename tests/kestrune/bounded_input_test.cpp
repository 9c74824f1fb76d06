// Small inputs that claim far more than they hold: every read takes time and
// memory in proportion to the input, whatever its references, offsets and
// bytes claim. Each case is the smallest input that showed its fault, made
// here, and read in a child process under a memory cap and a timeout, so a
// fault shows as a killed child instead of a machine out of memory; where
// python3's plistlib reads the same bytes, it reads the same values.
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "bplist_builder.h"
#include "support.h"

using namespace kstest;

namespace {

const std::string kPeer = std::string(KESTRUNE_FIXTURES) + "/../plistlib_peer.py";

// What a read in the child came to.
struct Outcome {
    enum Kind { Read, Refused, Killed } kind = Killed;
    std::string error;   // the message, when refused
    std::string xml;     // the XML text, when read
};

std::ostream &operator<<(std::ostream &os, const Outcome &o)
{
    const char *names[] = {"read", "refused", "killed (memory cap or timeout)"};
    return os << names[o.kind] << (o.error.empty() ? "" : ": ") << o.error.substr(0, 300);
}

constexpr rlim_t kMemoryCap = rlim_t(1) << 30;
constexpr unsigned kTimeoutSeconds = 10;

// Reads path with a read stream in a child limited to kMemoryCap of address
// space and kTimeoutSeconds; the list's XML text or the message comes back
// through files beside path.
Outcome readBounded(const std::string &path, rlim_t cap = kMemoryCap)
{
    const std::string xmlPath = path + ".out.xml", errorPath = path + ".error";
    const int status = inChild([&] {
        struct rlimit limit = {cap, cap};
        setrlimit(RLIMIT_AS, &limit);
        alarm(kTimeoutSeconds);
        Owned stream(KsReadStreamCreateWithFile(nullptr, makeUrl(path).get()));
        if (!stream || !KsReadStreamOpen(stream.get())) {
            spit(errorPath, "the stream does not open");
            return 1;
        }
        KsStringRef error = nullptr;
        Owned list(KsPropertyListCreateFromStream(nullptr, stream.get(), 0, 0, nullptr, &error));
        Owned errorRef(error);
        if (!list) {
            spit(errorPath, textOf(error));
            return 1;
        }
        Owned xml(KsPropertyListCreateXMLData(nullptr, list.get()));
        if (!xml)
            return 2;
        spit(xmlPath, std::string_view(reinterpret_cast<const char *>(KsDataGetBytePtr(xml.get())),
                                       size_t(KsDataGetLength(xml.get()))));
        return 0;
    });
    Outcome o;
    if (status == 0) {
        o.kind = Outcome::Read;
        o.xml = slurp(xmlPath);
    } else if (status == 1) {
        o.kind = Outcome::Refused;
        o.error = slurp(errorPath);
    }
    return o;
}

Outcome readBoundedBytes(const std::string &bytes, const std::string &name = "input")
{
    TempDir dir;
    const std::string path = dir.file(name);
    spit(path, bytes);
    return readBounded(path);
}

// plistlib's canonical line for a file ("unreadable ..." when it refuses).
std::string peerCanon(const std::string &path)
{
    std::string out;
    run({KESTRUNE_PYTHON, kPeer, "canon", "--as-xml", path}, &out);
    return out;
}

// --- binary lists whose objects are shared or overlap --------------------------------

// One string at offset 8 that every entry of the table names.
std::string oneStringInEveryEntry(const std::string &string, size_t entries)
{
    return Bplist::withTable(string, std::vector<uint64_t>(entries, 8), 1, 0);
}

// Strings that begin every four bytes, each running to the end of the same
// bytes: a UTF-16 string's characters are the next string's marker (U+6F11)
// and length. No two entries share an offset, but their bytes overlap. A
// tail of 256 letters keeps every length clear of the control characters.
std::string overlappingStrings(size_t count, bool arrayOfAll)
{
    std::string bytes;
    std::vector<uint64_t> offsets;
    const size_t tail = 256, units = 2 * count + tail;
    for (size_t k = 0; k < count; ++k) {
        offsets.push_back(8 + bytes.size());
        bytes += "\x6F\x11" + be(units - 2 - 2 * k, 2);
    }
    for (size_t k = 0; k < tail; ++k)
        bytes += be('A', 2);
    uint64_t top = 0;
    if (arrayOfAll) {
        top = offsets.size();
        offsets.push_back(8 + bytes.size());
        bytes += "\xAF\x11" + be(count, 2);
        for (size_t k = 0; k < count; ++k)
            bytes += be(k, 2);
    }
    return Bplist::withTable(bytes, offsets, 2, top);
}

// An array that names one string n times: its text is n copies.
std::string arrayOfOneString(const std::string &string, size_t n)
{
    Bplist b(1);
    b.add(b.array(std::vector<uint64_t>(n, 1)));
    b.add(string);
    return b.build();
}

struct SharedCase {
    const char *name;
    std::function<std::string()> make;
    const char *refusal;   // words of the message, or null when it reads
};

const SharedCase kSharedCases[] = {
    // Decoded once per entry: 60,000 times 180 KB.
    {"a UTF-16 string that every table entry names",
     [] { return oneStringInEveryEntry(Bplist::utf16(std::vector<uint16_t>(60000, 0x00E9)), 60000); }, nullptr},
    // Checked and measured once per entry: 300,000 times 300 KB.
    {"an ASCII string that every table entry names",
     [] { return oneStringInEveryEntry(Bplist::ascii(std::string(300000, 'a')), 300000); }, nullptr},
    {"an escaped string that every table entry names",
     [] { return oneStringInEveryEntry(Bplist::ascii(std::string(150000, '&')), 150000); }, nullptr},
    // 20,000 strings, from 80 KB down to nothing, in 80 KB: 1.2 GB decoded
    // when each is decoded, only the first when only it is reached.
    {"overlapping strings of which the top is one", [] { return overlappingStrings(20000, false); }, nullptr},
    {"an array of overlapping strings", [] { return overlappingStrings(20000, true); },
     "its XML text would be far larger than the file"},
    // Its escaped length worked out once per reference, the bound checked
    // only after 100,000 of them.
    {"an array that names one escaped string 100,000 times",
     [] { return arrayOfOneString(Bplist::ascii(std::string(100000, '&')), 100000); },
     "its XML text would be far larger than the file"},
    // Entries that share a container's offset are that container: a
    // reference to one of them from inside it is a loop.
    {"a container whose entry shares its offset",
     [] {
         Bplist b(1);
         return Bplist::withTable(b.array({1}), {8, 8}, 1, 0);
     },
     "a reference loops back to an object that contains it"},
};

class SharedObjects : public testing::TestWithParam<SharedCase> {};

TEST_P(SharedObjects, AreReadInProportionToTheFile)
{
    const SharedCase &c = GetParam();
    TempDir dir;
    const std::string path = dir.file("shared.bplist");
    spit(path, c.make());
    const Outcome o = readBounded(path);
    if (c.refusal != nullptr) {
        ASSERT_EQ(o.kind, Outcome::Refused) << o;
        EXPECT_NE(o.error.find(c.refusal), std::string::npos) << o;
        return;
    }
    ASSERT_EQ(o.kind, Outcome::Read) << o;
    // plistlib reads the same bytes as the same values.
    spit(dir.file("ours.xml"), o.xml);
    const std::string theirs = peerCanon(path), ours = peerCanon(dir.file("ours.xml"));
    EXPECT_EQ(theirs.find("unreadable"), std::string::npos) << theirs.substr(0, 200);
    EXPECT_TRUE(ours == theirs) << "plistlib reads our text as " << ours.substr(0, 200) << "\nand the file as "
                                << theirs.substr(0, 200);
}

std::string caseName(const char *name)
{
    std::string n;
    for (const char *c = name; *c; ++c)
        n += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return n;
}

INSTANTIATE_TEST_SUITE_P(Binary, SharedObjects, testing::ValuesIn(kSharedCases),
                         [](const testing::TestParamInfo<SharedCase> &i) { return caseName(i.param.name); });


// --- what is not a file -------------------------------------------------------------

TEST(NotAFile, IsRefusedAtOnceWithoutWaitingAndSaysWhat)
{
    TempDir dir;
    const std::string fifo = dir.file("fifo.plist"), link = dir.file("link.plist");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(symlink(fifo.c_str(), link.c_str()), 0);
    struct Case {
        std::string path;
        const char *what;
    };
    // No one writes to the FIFO: an open that waited would never return.
    for (const Case &c : {Case{fifo, "a FIFO"}, Case{link, "a FIFO"}, Case{"/dev/zero", "a character device"},
                          Case{"/dev/null", "a character device"}, Case{dir.path(), "a folder"}}) {
        SCOPED_TRACE(c.path);
        const Outcome o = readBounded(c.path);
        ASSERT_EQ(o.kind, Outcome::Refused) << o;
        EXPECT_EQ(o.error, "the stream does not open");
        // The reason comes with the read that follows the failed open.
        const int status = inChild([&] {
            alarm(kTimeoutSeconds);
            Owned stream(KsReadStreamCreateWithFile(nullptr, makeUrl(c.path).get()));
            if (KsReadStreamOpen(stream.get()))
                return 1;
            KsStringRef error = nullptr;
            Owned list(KsPropertyListCreateFromStream(nullptr, stream.get(), 0, 0, nullptr, &error));
            Owned errorRef(error);
            const std::string message = textOf(error);
            return message.find(c.what) != std::string::npos && message.find("regular file") != std::string::npos
                       ? 0
                       : 2;
        });
        EXPECT_EQ(status, 0);
    }
}

// --- bytes that fit no form ------------------------------------------------------------

TEST(Junk, IsRefusedFromItsFirstBytesWhateverItsSize)
{
    TempDir dir;
    // 1.5 GiB of zeros, sparse: read whole under a 1 GiB cap it was "Out of
    // memory."; its first byte already starts no form.
    const std::string zeros = dir.file("zeros.plist");
    const int fd = open(zeros.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, off_t(3) << 29), 0);
    close(fd);
    Outcome o = readBounded(zeros);
    ASSERT_EQ(o.kind, Outcome::Refused) << o;
    EXPECT_EQ(o.error, "Not a property list: it begins with \"????????????????\", which starts none of its forms "
                       "(binary, XML, JSON or old-style text).");

    struct Case {
        const char *name;
        std::string bytes;
        const char *begins;  // as the message quotes it
    };
    for (const Case &c : {Case{"bytes of no text", std::string("\xFF\xFE\x00\x01junk", 8), "\"????junk\""},
                          Case{"a byte order mark and blanks before junk", "\xEF\xBB\xBF \n\t\x01\x02", "\"??\""},
                          Case{"markup of no form", "&amp;", "\"&amp;\""},
                          Case{"a closing bracket", "]", "\"]\""},
                          Case{"a letter of no old-style string", "\xC3\xA9t\xC3\xA9", "\"\xC3\xA9t\xC3\xA9\""}}) {
        SCOPED_TRACE(c.name);
        o = readBoundedBytes(c.bytes);
        ASSERT_EQ(o.kind, Outcome::Refused) << o;
        EXPECT_EQ(o.error, std::string("Not a property list: it begins with ") + c.begins +
                               ", which starts none of its forms (binary, XML, JSON or old-style text).");
        // plistlib finds no list in them either.
        const std::string junk = dir.file("junk");
        spit(junk, c.bytes);
        EXPECT_NE(peerCanon(junk).find("unreadable"), std::string::npos);
    }
    // Blanks are no junk: a text that begins late is still read.
    o = readBoundedBytes(std::string(10000, ' ') + "<plist><true/></plist>");
    ASSERT_EQ(o.kind, Outcome::Read) << o;
    EXPECT_EQ(o.xml, document("<true/>\n"));
}

// --- messages quote short excerpts -------------------------------------------------------

TEST(Messages, QuoteAShortExcerptOfWhatTheyName)
{
    // A name or key of a megabyte made a message of a megabyte, which the
    // program's 2048-byte buffer could not take: it showed no reason at all.
    const std::string huge(1 << 20, 'x');
    std::string chinese;
    for (int k = 0; k < 100; ++k)
        chinese += "\xE4\xB8\xAD";
    struct Case {
        const char *name;
        std::string text;
        const char *says;
    };
    Bplist b(1);
    b.add(b.dict({1, 1}, {2, 2}));
    b.add(Bplist::ascii(huge));
    b.add(Bplist::ascii("v"));
    const Case cases[] = {
        {"unknown element", "<plist><" + huge + "/></plist>", "unknown element <xxxxxxxx"},
        {"mismatched end tag", "<plist><array></" + huge + "></plist>", "mismatched end tag </xxxx"},
        {"element inside a string", "<plist><string><" + huge + "/></string></plist>", "unexpected element <xxx"},
        {"element where a key goes", "<plist><dict><" + huge + "/></dict></plist>", "expected <key> in <dict>, found <x"},
        {"unclosed element of a long name", "<plist><" + huge, "unexpected end of the document"},
        {"duplicate XML key", "<plist><dict><key>" + huge + "</key><true/><key>" + huge + "</key><true/></dict></plist>",
         "duplicate key \"xxxx"},
        {"duplicate JSON key", "{\"" + huge + "\": 1, \"" + huge + "\": 2}", "duplicate key \"xxxx"},
        {"duplicate old-style key", "{ " + huge + " = a; " + huge + " = b; }", "duplicate key \"xxxx"},
        {"duplicate binary key", b.build(), "duplicate key \"xxxx"},
        {"a name of Chinese characters", "<plist><" + chinese + "/></plist>", "unknown element <\xE4\xB8\xAD"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome o = readBoundedBytes(c.text);
        ASSERT_EQ(o.kind, Outcome::Refused) << o;
        EXPECT_NE(o.error.find(c.says), std::string::npos) << o;
        EXPECT_LT(o.error.size(), 200u) << o;
        // Whole characters only, so the program can show it.
        Owned shown(KsStringCreateWithCString(nullptr, o.error.c_str(), KS_STRING_ENCODING_UTF8));
        EXPECT_TRUE(shown) << "the message is not UTF-8";
        if (c.text[0] != 'b') {
            EXPECT_NE(o.error.find("line 1, column "), std::string::npos) << o;
        }
    }
}

TEST(Messages, NameAValueByAPathOfShortKeys)
{
    // The path of the value a form cannot hold: a key of a megabyte, or
    // 500 levels of arrays, made a message as long.
    const std::string huge(1 << 20, 'k');
    std::string open, close;
    for (int k = 0; k < 500; ++k) {
        open += "<array>";
        close += "</array>";
    }
    struct Case {
        const char *name;
        std::string xml;
        const char *starts;
        const char *ends;
    };
    for (const Case &c : {Case{"a long key", "<plist><dict><key>" + huge + "</key><date>2001-01-01T00:00:00Z</date></dict></plist>",
                               "JSON cannot hold the date at /kkkk", "kkk... (unless dates and data are written as strings)."},
                          Case{"a deep value", "<plist>" + open + "<date>2001-01-01T00:00:00Z</date>" + close + "</plist>",
                               "JSON cannot hold the date at .../0/0/", "/0/0 (unless dates and data are written as strings)."}}) {
        SCOPED_TRACE(c.name);
        Parsed p = parseXml(c.xml);
        ASSERT_TRUE(p.list) << p.error;
        TempDir dir;
        Owned stream(KsWriteStreamCreateWithFile(nullptr, makeUrl(dir.file("out.json")).get()));
        ASSERT_TRUE(KsWriteStreamOpen(stream.get()));
        KsStringRef error = nullptr;
        EXPECT_LT(KsPropertyListWriteToStream(p.list.get(), stream.get(), KS_FORMAT_JSON, &error), 0);
        Owned errorRef(error);
        const std::string message = textOf(error);
        EXPECT_LT(message.size(), 400u) << message.substr(0, 400);
        EXPECT_EQ(message.rfind(c.starts, 0), 0u) << message.substr(0, 400);
        EXPECT_EQ(message.substr(message.size() - std::string(c.ends).size()), c.ends) << message.substr(0, 400);
    }
}

}  // namespace
