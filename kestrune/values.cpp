/*
 * Stores the nodes and bytes of trees, compares trees, finds repeated keys and hashes bytes. The
 * arena hands out memory by moving a cursor through chunks and frees it only as a whole, so the
 * pointers it gave stay good while it lives. The functions after it only read what they are given.
 */
#include "values.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <string_view>
#include <unordered_set>

#include "huge_pages.h"

namespace kestrune {

char *Arena::allocateAligned(size_t n, size_t align)
{
    size_t pad = (align - reinterpret_cast<uintptr_t>(cursor_) % align) % align;
    if (cursor_ == nullptr || pad + n > left_) {
        // Large requests get a chunk of their own so the current one is not wasted.
        if (n > nextChunk_ / 4) {
            // The extra align bytes leave room to move p up to an aligned address. cursor_ and
            // left_ are not touched, so small requests go on filling the current chunk. With
            // nextChunk_ at its first 64 KiB, this path takes requests above 16 KiB.
            chunks_.emplace_back(new char[n + align]);
            char *p = chunks_.back().get();
            if (n >= kHugePageWorthy)
                adviseHugePages(p, n + align);
            p += (align - reinterpret_cast<uintptr_t>(p) % align) % align;
            return p;
        }
        chunks_.emplace_back(new char[nextChunk_]);
        cursor_ = chunks_.back().get();
        if (nextChunk_ >= kHugePageWorthy)
            adviseHugePages(cursor_, nextChunk_);
        left_ = nextChunk_;
        if (nextChunk_ < 16 * 1024 * 1024)
            nextChunk_ *= 2;
        // The new chunk has its own start address, so the padding worked out for the old cursor no
        // longer holds.
        pad = (align - reinterpret_cast<uintptr_t>(cursor_) % align) % align;
    }
    char *p = cursor_ + pad;
    cursor_ = p + n;
    left_ -= pad + n;
    return p;
}

char *Arena::allocateBytes(size_t n)
{
    return allocateAligned(n == 0 ? 1 : n, 1);
}

Node *Arena::allocateNodes(size_t n)
{
    // The nodes are raw memory: the caller must fill them before they are read.
    return reinterpret_cast<Node *>(allocateAligned((n == 0 ? 1 : n) * sizeof(Node), alignof(Node)));
}

const char *Arena::copyBytes(std::string_view s)
{
    char *p = allocateBytes(s.size());
    if (!s.empty())
        std::memcpy(p, s.data(), s.size());
    return p;
}

static bool sameDouble(double a, double b)
{
    if (std::isnan(a) && std::isnan(b))
        return true;
    // Compared by bits, 0.0 and -0.0 differ, though == would call them equal.
    return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
}

bool equal(const Node &a, const Node &b)
{
    if (a.type != b.type)
        return false;
    switch (a.type) {
    case Type::Integer:
        // -1 and 18446744073709551615 have the same 64 bits; only isUnsigned tells them apart.
        return a.u == b.u && a.isUnsigned == b.isUnsigned;
    case Type::Boolean:
        return a.i == b.i;
    case Type::Uid:
        return a.u == b.u;
    case Type::Real:
    case Type::Date:
        return sameDouble(a.d, b.d);
    case Type::String:
    case Type::Data:
        return a.text() == b.text();
    case Type::Array:
    case Type::Dict: {
        if (a.size != b.size)
            return false;
        size_t n = a.type == Type::Dict ? 2 * size_t(a.size) : a.size;
        for (size_t k = 0; k < n; ++k)
            if (!equal(a.items[k], b.items[k]))
                return false;
        return true;
    }
    }
    return false;
}

size_t findDuplicateKey(const Node *kv, size_t pairs)
{
    if (pairs <= 16) {
        // Small dictionaries, by far the most common: compare length and the
        // outer bytes first, the whole keys only when those agree.
        uint64_t print[16];
        for (size_t a = 0; a < pairs; ++a) {
            const Node &k = kv[2 * a];
            // The key "ab" gives 0x26162: length 2, then 0x61 and 0x62. An empty key's 0 matches
            // no other key, as a length of 1 already gives at least 0x10000.
            print[a] = k.size == 0 ? 0
                                   : (uint64_t(k.size) << 16) | (uint64_t(uint8_t(k.bytes[0])) << 8) |
                                         uint8_t(k.bytes[k.size - 1]);
            for (size_t b = 0; b < a; ++b)
                if (print[b] == print[a] && kv[2 * b].text() == k.text())
                    return a;
        }
        return SIZE_MAX;
    }
    std::unordered_set<std::string_view> seen;
    seen.reserve(pairs);
    for (size_t a = 0; a < pairs; ++a)
        if (!seen.insert(kv[2 * a].text()).second)
            return a;
    return SIZE_MAX;
}

uint64_t hashBytes(const char *p, size_t n)
{
    // A multiply-and-rotate hash over 8-byte words; quality is ample for
    // deduplicating the strings of one list.
    constexpr uint64_t k = 0x9E3779B97F4A7C15ull;
    // The length goes into the seed because the last word is padded with zeros: "a" and "a"
    // followed by a zero byte would otherwise hash alike.
    uint64_t h = 0xCBF29CE484222325ull ^ (n * k);
    while (n >= 8) {
        uint64_t w;
        std::memcpy(&w, p, 8);
        h = (std::rotl(h, 23) ^ (w * k)) * 0xFF51AFD7ED558CCDull;
        p += 8;
        n -= 8;
    }
    uint64_t w = 0;
    if (n != 0)
        std::memcpy(&w, p, n);
    h = (std::rotl(h, 23) ^ (w * k)) * 0xC4CEB9FE1A85EC53ull;
    return h ^ (h >> 29);
}

}  // namespace kestrune
