/*
 * Joins the output of several threads into one ordered stream for a PieceSink. Each PartSink fills
 * chunks and queues them under its part's number; whichever thread finds no one writing drains the
 * queues in part order, the others queue and go on. One mutex guards the shared state and is
 * released during the sink's put(). A part must be finished before the parts behind it can be
 * written.
 */
#include "ordered_pieces.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string_view>

namespace kestrune {

OrderedPieces::OrderedPieces(PieceSink &sink, uint64_t at, size_t parts, uint64_t limit)
    : sink_(sink), start_(at), limit_(limit), queued_(parts), finished_(parts, 0)
{
}

OrderedPieces::Chunk OrderedPieces::take()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!spare_.empty()) {
            Chunk c = std::move(spare_.back());
            spare_.pop_back();
            // A reused chunk still carries the count from its last use.
            c.used = 0;
            return c;
        }
    }
    // A chunk written is handed on to fill again, so few are ever made.
    Chunk c;
    c.bytes.reset(new char[kChunk]);
    return c;
}

void OrderedPieces::add(size_t k, Chunk chunk)
{
    std::unique_lock<std::mutex> lock(mutex_);
    // The head part is exempt because the chunks filling the queue may all belong to later parts,
    // which can't be written until the head delivers: with no exemption every thread would wait
    // for ever. Threads let through together can overshoot the bound by a chunk each.
    progress_.wait(lock, [&] { return k == head_ || waiting_ < kWaitingMost; });
    waiting_ += chunk.used;
    queued_[k].push_back(std::move(chunk));
    drain(lock);
}

void OrderedPieces::finish(size_t k)
{
    std::unique_lock<std::mutex> lock(mutex_);
    finished_[k] = 1;
    drain(lock);
}

void OrderedPieces::drain(std::unique_lock<std::mutex> &lock)
{
    // The flag is read and cleared under the mutex, so a chunk queued during a write is seen when
    // the loop looks again.
    if (writing_)
        return;  // that thread writes this chunk too before it stops
    writing_ = true;
    for (;;) {
        while (head_ < queued_.size() && queued_[head_].empty() && finished_[head_]) {
            ++head_;
            progress_.notify_all();
        }
        if (head_ == queued_.size() || queued_[head_].empty())
            break;
        Chunk c = std::move(queued_[head_].front());
        queued_[head_].pop_front();
        const uint64_t at = start_ + written_;
        written_ += c.used;
        // A text ending exactly at the limit still fits.
        if (at + c.used > limit_)
            tooLarge_ = true;
        const bool skip = !ok_ || tooLarge_ || c.used == 0;
        lock.unlock();
        // After a refusal the rest is only counted: the text is lost anyway.
        const bool stored = skip || sink_.put(c.bytes.get(), c.used, at);
        lock.lock();
        ok_ = ok_ && stored;
        waiting_ -= c.used;
        try {
            spare_.push_back(std::move(c));
        } catch (const std::bad_alloc &) {
            // Not kept for reuse; the writing goes on.
        }
        progress_.notify_all();
    }
    writing_ = false;
}

PartSink::PartSink(OrderedPieces &to, size_t part) : to_(to), part_(part)
{
    try {
        chunk_ = to_.take();
    } catch (...) {
        // No destructor runs for a sink never made: the part ends here.
        to_.finish(part_);
        throw;
    }
}

void PartSink::next()
{
    done_ += chunk_.used;
    to_.add(part_, std::move(chunk_));
    chunk_ = to_.take();
}

void PartSink::appendAcross(const char *q, size_t k)
{
    while (k > 0) {
        if (chunk_.used == OrderedPieces::kChunk)
            next();
        // With 100 bytes free and k = 300000, the rounds copy 100, 262144 and 37756 bytes.
        const size_t m = std::min(k, OrderedPieces::kChunk - chunk_.used);
        std::memcpy(chunk_.bytes.get() + chunk_.used, q, m);
        chunk_.used += m;
        q += m;
        k -= m;
    }
}

void PartSink::fill(char c, size_t k)
{
    while (k > 0) {
        if (chunk_.used == OrderedPieces::kChunk)
            next();
        const size_t m = std::min(k, OrderedPieces::kChunk - chunk_.used);
        std::memset(chunk_.bytes.get() + chunk_.used, c, m);
        chunk_.used += m;
        k -= m;
    }
}

void PartSink::finish()
{
    done_ += chunk_.used;
    // Queued before the part is marked finished, or the head could move past it and leave this
    // chunk unwritten.
    to_.add(part_, std::move(chunk_));
    finished_ = true;
    to_.finish(part_);
}

}  // namespace kestrune
