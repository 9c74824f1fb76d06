// A binary list written in pieces by several threads is, byte for byte, the
// list written into memory by one, and it reads back as the same values.
#include <gtest/gtest.h>

#include <mutex>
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

// Enough objects that the writer splits them into several parts: records
// that repeat keys and values (one table entry, many references), unique
// strings, a container of more references than one step of the writer, and
// a string whose UTF-16 form is longer than one step too.
std::string recordsXml()
{
    std::string long16;
    for (int k = 0; k < 40000; ++k)
        long16 += "\xC3\xA9";
    std::string body = "<plist><array>\n";
    for (int k = 0; k < 50000; ++k) {
        body += "<dict><key>name</key><string>record " + std::to_string(k) + "</string>"
                "<key>id</key><integer>" + std::to_string(1000 + 7 * k) + "</integer>"
                "<key>kind</key><string>" + std::string(k % 3 ? "plain" : "caf\xC3\xA9") + "</string>"
                "<key>size</key><integer>" + std::to_string(k % 100) + "</integer>"
                "<key>ok</key>" + (k % 2 ? "<true/>" : "<false/>") + "</dict>\n";
        if (k == 12345)
            body += "<string>" + long16 + "</string>\n";
    }
    body += "</array></plist>\n";
    return body;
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
