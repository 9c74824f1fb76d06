// Out of memory, every call of the runtime fails with a result that says so
// and leaves files as they were: no exception, no abort. The program of
// this test takes over malloc and realloc, so that large blocks can be
// refused exactly when the test says.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>

#include "support.h"

extern "C" void *__libc_malloc(size_t size);
extern "C" void *__libc_realloc(void *p, size_t size);

namespace {
// Blocks of at least this size are refused while it is not zero.
std::atomic<size_t> g_refusedFrom{0};

bool refused(size_t size)
{
    const size_t from = g_refusedFrom.load(std::memory_order_relaxed);
    return from != 0 && size >= from;
}
}  // namespace

extern "C" void *malloc(size_t size)
{
    if (refused(size)) {
        errno = ENOMEM;
        return nullptr;
    }
    return __libc_malloc(size);
}

extern "C" void *realloc(void *p, size_t size)
{
    if (refused(size)) {
        errno = ENOMEM;
        return nullptr;
    }
    return __libc_realloc(p, size);
}

using namespace kstest;

namespace {

struct Refusal {
    Refusal() { g_refusedFrom = size_t(1) << 20; }
    ~Refusal() { g_refusedFrom = 0; }
};

TEST(OutOfMemory, ReadingConvertingAndWritingFailCleanly)
{
    // Large enough that even the binary writer, which writes the file in
    // small pieces, needs blocks that are refused.
    std::string text = "<plist><array>";
    for (int k = 0; k < 200000; ++k)
        text += "<string>entry " + std::to_string(k) + " with some text to make the list long</string>";
    text += "</array></plist>";
    Parsed p = parseXml(text);
    ASSERT_TRUE(p.list) << p.error;
    TempDir dir;
    const std::string source = dir.file("large.plist"), target = dir.file("target.plist");
    spit(source, text);
    spit(target, "old");

    Parsed read;
    Owned xml;
    int32_t written = 0;
    std::string message;
    {
        Refusal refusal;
        read = readFile(source);
        xml.reset(KsPropertyListCreateXMLData(nullptr, p.list.get()));
        Owned stream(KsWriteStreamCreateWithFile(nullptr, makeUrl(target).get()));
        if (KsWriteStreamOpen(stream.get())) {
            KsStringRef error = nullptr;
            written = KsPropertyListWriteToStream(p.list.get(), stream.get(), KS_FORMAT_BINARY, &error);
            message = textOf(error);
            KsRelease(error);
            KsWriteStreamClose(stream.get());
        }
    }
    EXPECT_FALSE(read.list);
    EXPECT_EQ(read.error, "Out of memory.");
    EXPECT_FALSE(xml);
    EXPECT_LT(written, 0);
    EXPECT_EQ(message, "Out of memory.");
    EXPECT_EQ(slurp(target), "old");
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"large.plist", "target.plist"}));

    // With memory again, the same calls work.
    EXPECT_TRUE(readFile(source).list);
    EXPECT_GT(writeFile(p.list.get(), target, KS_FORMAT_BINARY), 0);
}

}  // namespace
