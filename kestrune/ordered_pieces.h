// One text made in parts on several threads at once and written by one
// writer at a time, in order: the file sees a single sequential writer,
// never threads contending for it, and no part is measured beforehand.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <string_view>
#include <mutex>
#include <vector>

#include "pieces.h"

namespace kestrune {

class OrderedPieces {
public:
    // Parts [0, parts) follow one another from offset at of sink. Nothing
    // is written past offset limit: the text is then too large.
    OrderedPieces(PieceSink &sink, uint64_t at, size_t parts, uint64_t limit);
    OrderedPieces(const OrderedPieces &) = delete;
    OrderedPieces &operator=(const OrderedPieces &) = delete;

    struct Chunk {
        std::unique_ptr<char[]> bytes;
        size_t used = 0;
    };
    static constexpr size_t kChunk = 256 * 1024;

    // An empty chunk to fill, one written before where there is one.
    Chunk take();
    // Part k's next chunk. Waits while much is waiting ahead of the writer,
    // unless k is the part being written, so memory stays bounded.
    void add(size_t k, Chunk chunk);
    // Part k delivers nothing more.
    void finish(size_t k);

    // Once every part has finished: the bytes delivered, and whether the
    // sink took all of them.
    uint64_t length() const { return written_; }
    bool ok() const { return ok_; }
    // Whether the text passed the limit; the parts may stop early.
    bool tooLarge() const { return tooLarge_.load(std::memory_order_relaxed); }

private:
    // Writes whatever can go next, while no other thread does.
    void drain(std::unique_lock<std::mutex> &lock);

    static constexpr size_t kWaitingMost = 16 * kChunk;

    PieceSink &sink_;
    const uint64_t start_;
    const uint64_t limit_;
    std::mutex mutex_;
    std::condition_variable progress_;
    std::vector<std::deque<Chunk>> queued_;
    std::vector<char> finished_;
    std::vector<Chunk> spare_;
    size_t head_ = 0;       // the part being written
    size_t waiting_ = 0;    // bytes queued behind the head
    bool writing_ = false;  // a thread is in drain()
    uint64_t written_ = 0;
    bool ok_ = true;
    std::atomic<bool> tooLarge_{false};
};

// A writer's sink that fills chunks of one part of an OrderedPieces.
// size() counts the part's own bytes.
class PartSink {
public:
    PartSink(OrderedPieces &to, size_t part);
    // A part that ends early (a fault, no memory) still lets the parts after
    // it be written, or the writer would wait for it for ever.
    ~PartSink()
    {
        if (!finished_)
            to_.finish(part_);
    }
    PartSink(const PartSink &) = delete;
    PartSink &operator=(const PartSink &) = delete;

    // Past any limit once the whole text is too large, so the writer stops.
    size_t size() const { return to_.tooLarge() ? SIZE_MAX / 2 : done_ + chunk_.used; }
    char *ensure(size_t n)
    {
        if (OrderedPieces::kChunk - chunk_.used < n)
            next();
        return chunk_.bytes.get() + chunk_.used;
    }
    void advance(size_t k) { chunk_.used += k; }
    void append(const char *q, size_t k)
    {
        if (k <= OrderedPieces::kChunk - chunk_.used) {
            if (k != 0)
                std::memcpy(chunk_.bytes.get() + chunk_.used, q, k);
            chunk_.used += k;
            return;
        }
        appendAcross(q, k);
    }
    void append(std::string_view s) { append(s.data(), s.size()); }
    void push(char c)
    {
        *ensure(1) = c;
        ++chunk_.used;
    }
    void fill(char c, size_t k);
    // Hands over the last chunk: the part is complete.
    void finish();

private:
    void next();
    void appendAcross(const char *q, size_t k);

    OrderedPieces &to_;
    const size_t part_;
    OrderedPieces::Chunk chunk_;
    size_t done_ = 0;
    bool finished_ = false;
};

}  // namespace kestrune
