// A binary list written in pieces by several threads is, byte for byte, the
// list written into memory, its objects numbered as one walk meets them, and
// it reads back as the same values.
#include <gtest/gtest.h>

#include <mutex>
#include <utility>
#include <vector>
#include <string>

#include "binary_reader.h"
#include "binary_writer.h"
#include "xml_reader.h"

using namespace kestrune;

namespace {

// Keeps pieces at their offsets; refuses any that reaches past refuseFrom.
class MemorySink final : public PieceSink {
public:
    explicit MemorySink(uint64_t refuseFrom = UINT64_MAX) : refuseFrom_(refuseFrom) {}
    bool put(const char *bytes, size_t n, uint64_t offset) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (offset + n > refuseFrom_)
            return false;
        if (text.size() < offset + n)
            text.resize(offset + n, '\0');
        text.replace(offset, n, bytes, n);
        return true;
    }
    std::string text;

private:
    std::mutex mutex_;
    uint64_t refuseFrom_;
};

// Enough values and objects that the writer splits them into parts: records
// that repeat keys and values (one table entry, many references), unique
// strings, a container of more references than one step of the writer, and
// a string whose UTF-16 form is longer than one step too.
std::string recordsXml()
{
    std::string long16;
    for (int k = 0; k < 40000; ++k)
        long16 += "\xC3\xA9";
    std::string body = "<plist><array>\n";
    for (int k = 0; k < 150000; ++k) {
        body += "<dict><key>name</key><string>record " + std::to_string(k) + "</string>"
                "<key>id</key><integer>" + std::to_string(1000 + 7 * k) + "</integer>"
                "<key>score</key><real>" + std::to_string(k) + ".5</real>"
                "<key>kind</key><string>" + std::string(k % 3 ? "plain" : "caf\xC3\xA9") + "</string>"
                "<key>size</key><integer>" + std::to_string(k % 100) + "</integer>"
                "<key>ok</key>" + (k % 2 ? "<true/>" : "<false/>") + "</dict>\n";
        if (k == 12345)
            body += "<string>" + long16 + "</string>\n";
    }
    body += "</array></plist>\n";
    return body;
}

// Checks that the objects are numbered in the order a walk from the top
// first meets them (a dictionary's keys and values in turn), whatever the
// threads did: the walk must meet 0, 1, 2, ... as new objects.
::testing::AssertionResult numberedInWalkOrder(const std::string &b)
{
    auto be = [&](size_t at, unsigned n) {
        uint64_t v = 0;
        for (unsigned k = 0; k < n; ++k)
            v = (v << 8) | static_cast<unsigned char>(b[at + k]);
        return v;
    };
    const size_t t = b.size() - 32;
    const unsigned offsetSize = static_cast<unsigned char>(b[t + 6]), refSize = static_cast<unsigned char>(b[t + 7]);
    const uint64_t count = be(t + 8, 8), top = be(t + 16, 8), table = be(t + 24, 8);
    if (top != 0)
        return ::testing::AssertionFailure() << "the top object is " << top;
    // The references of a container, in walk order.
    auto entries = [&](uint64_t object) {
        size_t at = be(table + object * offsetSize, offsetSize);
        const unsigned marker = static_cast<unsigned char>(b[at]);
        std::vector<uint64_t> refs;
        if ((marker >> 4) != 0xA && (marker >> 4) != 0xD)
            return refs;
        uint64_t n = marker & 0xF;
        ++at;
        if (n == 0xF) {
            const unsigned w = 1u << (static_cast<unsigned char>(b[at]) & 0xF);
            n = be(at + 1, w);
            at += 1 + w;
        }
        if ((marker >> 4) == 0xA) {
            for (uint64_t k = 0; k < n; ++k)
                refs.push_back(be(at + k * refSize, refSize));
        } else {
            for (uint64_t k = 0; k < n; ++k) {
                refs.push_back(be(at + k * refSize, refSize));
                refs.push_back(be(at + (n + k) * refSize, refSize));
            }
        }
        return refs;
    };
    std::vector<char> met(count, 0);
    uint64_t next = 0;
    std::vector<std::pair<std::vector<uint64_t>, size_t>> stack;
    auto meet = [&](uint64_t object) {
        if (met[object])
            return true;
        if (object != next)
            return false;
        met[object] = 1;
        ++next;
        stack.emplace_back(entries(object), 0);
        return true;
    };
    if (!meet(0))
        return ::testing::AssertionFailure() << "the top is not object 0";
    while (!stack.empty()) {
        auto &[refs, k] = stack.back();
        if (k == refs.size()) {
            stack.pop_back();
            continue;
        }
        const uint64_t object = refs[k++];
        if (object >= count || !meet(object))
            return ::testing::AssertionFailure() << "object " << object << " met where " << next << " was due";
    }
    if (next != count)
        return ::testing::AssertionFailure() << next << " of " << count << " objects met";
    return ::testing::AssertionSuccess();
}

TEST(BinaryPieces, MatchOneThreadsBytesAndReadBack)
{
    const std::string xml = recordsXml();
    Document doc;
    std::string error;
    ASSERT_TRUE(readXml(xml, doc, error)) << error;

    Buffer whole;
    ASSERT_TRUE(writeBinary(doc.root, whole));
    MemorySink sink;
    size_t length = 0;
    ASSERT_TRUE(writeBinary(doc.root, sink, length));
    EXPECT_EQ(length, sink.text.size());
    ASSERT_EQ(sink.text.size(), whole.size());
    EXPECT_TRUE(sink.text == std::string_view(whole.data(), whole.size())) << "the pieces differ from the whole";
    EXPECT_TRUE(numberedInWalkOrder(sink.text));

    Document back;
    ASSERT_TRUE(readBinary(sink.text, back, error)) << error;
    EXPECT_TRUE(equal(back.root, doc.root));
}

TEST(BinaryPieces, ARefusedPieceFailsTheWrite)
{
    Document doc;
    std::string error;
    const std::string xml = recordsXml();
    ASSERT_TRUE(readXml(xml, doc, error)) << error;
    Buffer whole;
    ASSERT_TRUE(writeBinary(doc.root, whole));
    // Refused among the objects, and then in the offset table.
    for (uint64_t at : {uint64_t(whole.size() / 3), uint64_t(whole.size() - 40)}) {
        MemorySink sink(at);
        size_t length = 0;
        EXPECT_FALSE(writeBinary(doc.root, sink, length)) << "refused from " << at;
    }
}

}  // namespace
