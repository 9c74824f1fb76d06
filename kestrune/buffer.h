// A growable byte buffer for the writers. It hands its memory to the data
// object that the caller receives, so a large serialisation is never copied.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>

#include "huge_pages.h"

namespace kestrune {

class Buffer {
public:
    Buffer() = default;
    Buffer(const Buffer &) = delete;
    Buffer &operator=(const Buffer &) = delete;
    Buffer(Buffer &&o) noexcept : data_(o.data_), size_(o.size_), capacity_(o.capacity_)
    {
        o.data_ = nullptr;
        o.size_ = o.capacity_ = 0;
    }
    ~Buffer() { std::free(data_); }

    char *data() { return data_; }
    const char *data() const { return data_; }
    size_t size() const { return size_; }
    // Bytes that fit before the buffer must grow.
    size_t room() const { return capacity_ - size_; }

    void reserve(size_t n)
    {
        if (n <= capacity_)
            return;
        void *p = std::realloc(data_, n);
        if (p == nullptr)
            throw std::bad_alloc();
        data_ = static_cast<char *>(p);
        capacity_ = n;
        if (n >= kHugePageWorthy)
            adviseHugePages(data_, n);
    }

    // Room for n more bytes; returns where they go. Call advance() after.
    char *ensure(size_t n)
    {
        if (capacity_ - size_ < n)
            reserve(capacity_ + (capacity_ >> 1) + n + 256);
        return data_ + size_;
    }
    void advance(size_t n) { size_ += n; }

    void append(const char *p, size_t n)
    {
        char *o = ensure(n);
        if (n != 0)
            std::memcpy(o, p, n);
        size_ += n;
    }
    void append(std::string_view s) { append(s.data(), s.size()); }
    void push(char c)
    {
        *ensure(1) = c;
        ++size_;
    }
    void fill(char c, size_t n)
    {
        char *o = ensure(n);
        if (n != 0)
            std::memset(o, c, n);
        size_ += n;
    }

private:
    char *data_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

}  // namespace kestrune
