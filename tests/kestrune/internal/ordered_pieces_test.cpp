// A text made in parts on several threads reaches its sink in order, from one
// writer at a time, without the parts running far ahead of the writer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <new>
#include <string>
#include <thread>

#include "ordered_pieces.h"
#include "parallel.h"

using namespace kestrune;

namespace {

// Keeps what it is given and notes whether two puts ever overlapped or a
// piece did not follow the one before.
class Recorder final : public PieceSink {
public:
    explicit Recorder(std::chrono::microseconds delay = {}) : delay_(delay) {}
    bool put(const char *bytes, size_t n, uint64_t offset) override
    {
        if (busy_.exchange(true))
            overlapped_ = true;
        if (offset != base_ + text_.size())
            outOfOrder_ = true;
        text_.append(bytes, n);
        std::this_thread::sleep_for(delay_);
        busy_ = false;
        return true;
    }
    uint64_t base_ = 0;
    std::string text_;
    std::atomic<bool> busy_{false};
    bool overlapped_ = false, outOfOrder_ = false;

private:
    std::chrono::microseconds delay_;
};

// The bytes of part k: its number and a position, so a misplaced chunk shows.
std::string partText(size_t k, size_t bytes)
{
    std::string s;
    for (size_t i = 0; s.size() < bytes; ++i)
        s += "part " + std::to_string(k) + " line " + std::to_string(i) + "\n";
    s.resize(bytes);
    return s;
}

TEST(OrderedPieces, PartsArriveInOrderFromOneWriter)
{
    // Sizes around a chunk's, one empty, one of many chunks.
    const size_t sizes[] = {10, OrderedPieces::kChunk - 1, 0, OrderedPieces::kChunk, 3 * OrderedPieces::kChunk + 5,
                            1, 700000, OrderedPieces::kChunk + 1};
    const size_t parts = std::size(sizes);
    Recorder sink(std::chrono::microseconds(50));
    sink.base_ = 1234;
    OrderedPieces pieces(sink, 1234, parts, UINT64_MAX);
    forEachPart(parts, [&](size_t k) {
        PartSink out(pieces, k);
        const std::string text = partText(k, sizes[k]);
        // Written in steps of several sizes, as a writer does.
        for (size_t at = 0; at < text.size();) {
            const size_t n = std::min<size_t>(text.size() - at, 1 + (at % 97) * 53);
            if (n == 1)
                out.push(text[at]);
            else
                out.append(text.data() + at, n);
            at += n;
        }
        out.finish();
    });
    std::string expected;
    for (size_t k = 0; k < parts; ++k)
        expected += partText(k, sizes[k]);
    EXPECT_FALSE(sink.overlapped_);
    EXPECT_FALSE(sink.outOfOrder_);
    EXPECT_EQ(pieces.length(), expected.size());
    EXPECT_TRUE(pieces.ok());
    EXPECT_TRUE(sink.text_ == expected);
}

TEST(OrderedPieces, LaterPartsWaitWhileTheFirstIsSlow)
{
    const size_t parts = 4;
    Recorder sink;
    OrderedPieces pieces(sink, 0, parts, UINT64_MAX);
    std::atomic<bool> firstDone{false};
    std::atomic<size_t> aheadOfFirst{0};
    const std::string block(64 * 1024, 'x');
    forEachPart(parts, [&](size_t k) {
        PartSink out(pieces, k);
        if (k == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            out.append("first");
            firstDone = true;
            out.finish();
            return;
        }
        // Each later part has far more than may wait for the writer.
        for (int i = 0; i < 512; ++i) {
            out.append(block);
            if (!firstDone)
                aheadOfFirst += block.size();
        }
        out.finish();
    });
    EXPECT_EQ(sink.text_.substr(0, 5), "first");
    EXPECT_EQ(pieces.length(), 5 + 3 * 512 * block.size());
    // What waits is bounded, whatever the parts hold: a few megabytes.
    EXPECT_LT(aheadOfFirst.load(), size_t(8) << 20);
}

TEST(OrderedPieces, APartThatFailsLetsTheOthersEnd)
{
    Recorder sink;
    OrderedPieces pieces(sink, 0, 3, UINT64_MAX);
    const std::string block(1 << 20, 'y');
    EXPECT_THROW(forEachPart(3,
                             [&](size_t k) {
                                 PartSink out(pieces, k);
                                 if (k == 0)
                                     throw std::bad_alloc();
                                 for (int i = 0; i < 40; ++i)
                                     out.append(block);
                                 out.finish();
                             }),
                 std::bad_alloc);
    EXPECT_EQ(pieces.length(), 80 * block.size());
}

TEST(OrderedPieces, NothingPastTheLimitIsWritten)
{
    Recorder sink;
    const uint64_t limit = 3 * OrderedPieces::kChunk;
    OrderedPieces pieces(sink, 0, 2, limit);
    const std::string block(OrderedPieces::kChunk / 2, 'z');
    forEachPart(2, [&](size_t k) {
        PartSink out(pieces, k);
        // A writer stops once its sink's size passes the limit.
        for (int i = 0; i < 100 && out.size() <= limit; ++i)
            out.append(block);
        out.finish();
    });
    EXPECT_TRUE(pieces.tooLarge());
    EXPECT_LE(sink.text_.size(), limit);
}

}  // namespace
