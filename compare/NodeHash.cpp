/*
 * Folds a value and all that lies below it into one 64-bit number, depth first. The type seeds it,
 * then a scalar adds its content, an array chains its items in order, and a dictionary sums its
 * entries.
 */
#include "NodeHash.h"

#include <cstring>

namespace {

uint64_t Mix(uint64_t x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// The seed is shifted and the value is not, so order counts: the arrays [1, 2] and [2, 1] chain to
// different numbers, barring a collision.
uint64_t Combine(uint64_t seed, uint64_t value)
{
    return Mix(seed ^ (value + 0x632BE59BD9B4E019ull + (seed << 6) + (seed >> 2)));
}

uint64_t BytesHash(const void *data, int32_t length)
{
    const auto *p = static_cast<const unsigned char *>(data);
    // The length goes in because the tail is padded with zeros: "a" and "a" plus a zero byte leave
    // the same tail and differ only here.
    uint64_t h = Mix(uint64_t(length));
    int32_t at = 0;
    for (; at + 8 <= length; at += 8) {
        uint64_t word;
        std::memcpy(&word, p + at, 8);
        h = Combine(h, word);
    }
    uint64_t tail = 0;
    std::memcpy(&tail, p + at, size_t(length - at));
    return Combine(h, tail);
}

uint64_t DoubleBits(double value)
{
    // -0.0 and 0.0 compare equal, so they must fingerprint alike.
    if (value == 0)
        value = 0;
    uint64_t bits;
    std::memcpy(&bits, &value, 8);
    return bits;
}

}  // namespace

uint64_t NodeHash(const CWalkApi &api, KsNodeRef node)
{
    const int32_t type = api.NodeGetType(node);
    uint64_t h = Mix(uint64_t(type) + 1);
    switch (type) {
    case KS_TYPE_STRING:
    case KS_TYPE_DATA: {
        int32_t length = 0;
        const uint8_t *bytes = api.NodeGetBytes(node, &length);
        return Combine(h, BytesHash(bytes, length));
    }
    case KS_TYPE_INTEGER:
    case KS_TYPE_UID: {
        int64_t value = 0;
        KsBoolean isUnsigned = 0;
        api.NodeGetInteger(node, &value, &isUnsigned);
        // An unsigned value past the signed range has the bits of a negative one; the flag keeps
        // 18446744073709551615 apart from -1.
        return Combine(Combine(h, uint64_t(value)), value < 0 && isUnsigned);
    }
    case KS_TYPE_REAL:
    case KS_TYPE_DATE: {
        double value = 0;
        api.NodeGetDouble(node, &value);
        return Combine(h, DoubleBits(value));
    }
    case KS_TYPE_BOOLEAN:
        return Combine(h, api.NodeGetBoolean(node));
    case KS_TYPE_ARRAY: {
        const int32_t count = api.NodeGetCount(node);
        h = Combine(h, uint64_t(count));
        for (int32_t i = 0; i < count; ++i)
            h = Combine(h, NodeHash(api, api.NodeGetChild(node, i)));
        return h;
    }
    case KS_TYPE_DICTIONARY: {
        // A sum of the entries' fingerprints: the same in any order.
        const int32_t count = api.NodeGetCount(node);
        uint64_t sum = 0;
        for (int32_t i = 0; i < count; ++i) {
            int32_t length = 0;
            const char *key = api.NodeGetKey(node, i, &length);
            // Key and value are mixed as a pair before the sum, so {a: 1, b: 2} and {a: 2, b: 1}
            // differ. The sum may wrap, which is well defined for unsigned.
            sum += Mix(BytesHash(key, length) ^ NodeHash(api, api.NodeGetChild(node, i)));
        }
        return Combine(Combine(h, uint64_t(count)), sum);
    }
    default:
        return h;
    }
}
