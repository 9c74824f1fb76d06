#include "binary_reader.h"

#include <cstring>
#include <vector>

#include "dates.h"
#include "utf.h"

namespace kestrune {

namespace {

constexpr unsigned kMaxDepth = 512;
constexpr size_t kTrailerSize = 32;
constexpr size_t kHeaderSize = 8;

class Failure {};

uint64_t readBE(const unsigned char *p, size_t n)
{
    uint64_t v = 0;
    for (size_t k = 0; k < n; ++k)
        v = (v << 8) | p[k];
    return v;
}

std::string hex(unsigned v)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string s = "0x";
    s += digits[(v >> 4) & 15];
    s += digits[v & 15];
    return s;
}

class BinaryReader {
public:
    BinaryReader(std::string_view bytes, Document &doc)
        : b_(reinterpret_cast<const unsigned char *>(bytes.data())), size_(bytes.size()), doc_(doc)
    {
    }

    bool run(std::string &error)
    {
        try {
            parse();
            return true;
        } catch (const Failure &) {
            error = "Binary property list error: " + error_ + ".";
            return false;
        }
    }

private:
    struct Memo {
        Node node;
        uint64_t weight = 0;   // size of the expanded subtree, see limit_
        uint16_t height = 0;   // container levels below and including this object
        uint8_t state = 0;     // 0 not read, 1 being read, 2 read
    };

    [[noreturn]] void fail(std::string what)
    {
        error_ = std::move(what);
        throw Failure();
    }

    [[noreturn]] void failAt(uint64_t object, std::string what)
    {
        fail("object " + std::to_string(object) + ": " + what);
    }

    void parse()
    {
        if (size_ < 6 || std::memcmp(b_, "bplist", 6) != 0)
            fail("not a binary property list");
        if (size_ < kHeaderSize)
            fail("the file is truncated");
        if (std::memcmp(b_ + 6, "00", 2) != 0)
            fail("unsupported version \"" + std::string(reinterpret_cast<const char *>(b_) + 6, 2) + "\"");
        if (size_ < kHeaderSize + 1 + kTrailerSize)
            fail("the file is truncated (no room for an object and the trailer)");
        const unsigned char *t = b_ + size_ - kTrailerSize;
        offsetSize_ = t[6];
        refSize_ = t[7];
        objects_ = readBE(t + 8, 8);
        const uint64_t top = readBE(t + 16, 8);
        tableOffset_ = readBE(t + 24, 8);
        objectsEnd_ = size_ - kTrailerSize;
        if (offsetSize_ < 1 || offsetSize_ > 8)
            fail("bad trailer: offset size " + std::to_string(offsetSize_));
        if (refSize_ < 1 || refSize_ > 8)
            fail("bad trailer: reference size " + std::to_string(refSize_));
        if (objects_ == 0)
            fail("bad trailer: no objects");
        if (top >= objects_)
            fail("bad trailer: top object " + std::to_string(top) + " out of range");
        if (tableOffset_ < kHeaderSize + 1 || tableOffset_ > objectsEnd_ ||
            objects_ > (objectsEnd_ - tableOffset_) / offsetSize_)
            fail("bad trailer: the offset table lies outside the file");
        memo_.resize(size_t(objects_));
        // A small file may not expand into a huge tree through shared objects.
        limit_ = 64 * uint64_t(size_) + (uint64_t(16) << 20);
        Node root = object(top, 0);
        doc_.root = root;
    }

    uint64_t offsetOf(uint64_t object)
    {
        uint64_t off = readBE(b_ + tableOffset_ + object * offsetSize_, offsetSize_);
        if (off < kHeaderSize || off >= objectsEnd_)
            failAt(object, "offset " + std::to_string(off) + " out of range");
        return off;
    }

    // Checks that n bytes from off are inside the object area.
    void need(uint64_t object, uint64_t off, uint64_t n)
    {
        if (off > objectsEnd_ || n > objectsEnd_ - off)
            failAt(object, "extends past the end of the object data");
    }

    // Reads the length that follows a marker whose low nibble is 0xF, or
    // returns the nibble; off moves past the marker and length.
    uint64_t length(uint64_t object, unsigned info, uint64_t &off)
    {
        off += 1;
        if (info != 0xF)
            return info;
        need(object, off, 1);
        unsigned marker = b_[off];
        if ((marker >> 4) != 0x1 || (marker & 0xF) > 3)
            failAt(object, "malformed length (marker " + hex(marker) + ")");
        size_t n = size_t(1) << (marker & 0xF);
        need(object, off + 1, n);
        uint64_t v = readBE(b_ + off + 1, n);
        if (n == 8 && v > uint64_t(INT64_MAX))
            failAt(object, "negative length");
        off += 1 + n;
        return v;
    }

    uint64_t reference(uint64_t object, uint64_t at)
    {
        uint64_t r = readBE(b_ + at, refSize_);
        if (r >= objects_)
            failAt(object, "reference " + std::to_string(r) + " out of range");
        return r;
    }

    Node object(uint64_t index, unsigned depth)
    {
        Memo &m = memo_[size_t(index)];
        if (m.state == 1)
            failAt(index, "a reference loops back to an object that contains it");
        if (m.state == 2) {
            if (depth + m.height > kMaxDepth)
                fail("nesting deeper than " + std::to_string(kMaxDepth) + " levels");
            return m.node;
        }
        m.state = 1;
        uint64_t weight = 0;
        uint16_t height = 0;
        Node n = decode(index, depth, weight, height);
        Memo &done = memo_[size_t(index)];
        done.node = n;
        done.weight = weight;
        done.height = height;
        done.state = 2;
        return n;
    }

    static uint64_t add(uint64_t a, uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }

    Node decode(uint64_t index, unsigned depth, uint64_t &weight, uint16_t &height)
    {
        uint64_t off = offsetOf(index);
        const unsigned marker = b_[off];
        const unsigned info = marker & 0xF;
        weight = 8;
        switch (marker >> 4) {
        case 0x0:
            if (marker == 0x08 || marker == 0x09)
                return Node::boolean(marker == 0x09);
            failAt(index, "unsupported object type " + hex(marker));
        case 0x1: {
            if (info > 4)
                failAt(index, "integer of unsupported size (marker " + hex(marker) + ")");
            size_t n = size_t(1) << info;
            need(index, off + 1, n);
            const unsigned char *p = b_ + off + 1;
            if (n < 8)
                return Node::integer(int64_t(readBE(p, n)));
            if (n == 8)
                return Node::integer(int64_t(readBE(p, 8)));
            // 16 bytes, signed: the model holds INT64_MIN ... UINT64_MAX.
            uint64_t hi = readBE(p, 8), lo = readBE(p + 8, 8);
            if (hi == 0)
                return Node::unsignedInteger(lo);
            if (hi == UINT64_MAX && lo > uint64_t(INT64_MAX))
                return Node::integer(int64_t(lo));
            failAt(index, "integer out of range");
        }
        case 0x2: {
            if (info == 2) {
                need(index, off + 1, 4);
                uint32_t bits = uint32_t(readBE(b_ + off + 1, 4));
                float f;
                std::memcpy(&f, &bits, 4);
                return Node::real(double(f));
            }
            if (info == 3) {
                need(index, off + 1, 8);
                uint64_t bits = readBE(b_ + off + 1, 8);
                double d;
                std::memcpy(&d, &bits, 8);
                return Node::real(d);
            }
            failAt(index, "real of unsupported size (marker " + hex(marker) + ")");
        }
        case 0x3: {
            if (marker != 0x33)
                failAt(index, "date of unsupported size (marker " + hex(marker) + ")");
            need(index, off + 1, 8);
            uint64_t bits = readBE(b_ + off + 1, 8);
            double d;
            std::memcpy(&d, &bits, 8);
            // A date the XML form cannot hold would not survive a round trip.
            if (!isWritableDate(d))
                failAt(index, "date out of range (years 1 to 9999)");
            return Node::date(d);
        }
        case 0x4: {
            uint64_t n = length(index, info, off);
            need(index, off, n);
            if (n > UINT32_MAX)
                failAt(index, "data too long");
            weight = add(weight, n / 3 * 4 + 4);
            return Node::bytesOf(Type::Data, reinterpret_cast<const char *>(b_ + off), uint32_t(n));
        }
        case 0x5: {
            uint64_t n = length(index, info, off);
            need(index, off, n);
            std::string_view s(reinterpret_cast<const char *>(b_ + off), size_t(n));
            if (!isAscii(s))
                failAt(index, "non-ASCII byte in an ASCII string");
            if (n > UINT32_MAX)
                failAt(index, "string too long");
            weight = add(weight, n);
            return Node::bytesOf(Type::String, s.data(), uint32_t(n));
        }
        case 0x6: {
            uint64_t units = length(index, info, off);
            if (units > (objectsEnd_ - off) / 2)
                failAt(index, "extends past the end of the object data");
            char *out = doc_.arena.allocateBytes(size_t(units) * 3);
            ptrdiff_t n = utf16BEToUtf8(b_ + off, size_t(units), out);
            if (n < 0)
                failAt(index, "invalid UTF-16 (unpaired surrogate)");
            if (uint64_t(n) > UINT32_MAX)
                failAt(index, "string too long");
            weight = add(weight, uint64_t(n));
            return Node::bytesOf(Type::String, out, uint32_t(n));
        }
        case 0x8: {
            size_t n = info + 1;
            need(index, off + 1, n);
            const unsigned char *p = b_ + off + 1;
            for (size_t k = 0; k + 8 < n; ++k)
                if (p[k] != 0)
                    failAt(index, "UID out of range");
            return Node::uid(readBE(p + (n > 8 ? n - 8 : 0), n > 8 ? 8 : n));
        }
        case 0xA:
        case 0xD: {
            const bool dict = (marker >> 4) == 0xD;
            uint64_t count = length(index, info, off);
            const uint64_t refs = dict ? 2 : 1;
            if (count > (objectsEnd_ - off) / refSize_ / refs)
                failAt(index, "extends past the end of the object data");
            if (count > UINT32_MAX)
                failAt(index, "too many entries");
            if (depth >= kMaxDepth)
                fail("nesting deeper than " + std::to_string(kMaxDepth) + " levels");
            Node *items = doc_.arena.allocateNodes(size_t(count * refs));
            weight = 16;
            // Children lie anywhere in the file: ask for their memo entries
            // at once so the cache misses overlap.
            for (uint64_t k = 0; k < count * refs; ++k) {
                uint64_t r = readBE(b_ + off + k * refSize_, refSize_);
                if (r < objects_)
                    __builtin_prefetch(&memo_[size_t(r)]);
            }
            for (uint64_t k = 0; k < count * refs; ++k) {
                // Dictionaries list all keys, then all values; nodes alternate.
                uint64_t at = dict ? (k % 2 == 0 ? k / 2 : count + k / 2) : k;
                uint64_t child = reference(index, off + at * refSize_);
                Node c = object(child, depth + 1);
                const Memo &cm = memo_[size_t(child)];
                if (dict && k % 2 == 0 && c.type != Type::String)
                    failAt(index, "a dictionary key is not a string");
                weight = add(weight, cm.weight);
                if (weight > limit_)
                    fail("shared objects expand to a tree far larger than the file");
                if (cm.height + 1u > height)
                    height = uint16_t(cm.height + 1);
                items[k] = c;
            }
            if (!dict)
                return Node::container(Type::Array, items, uint32_t(count));
            checkKeys(index, items, count);
            if (count == 1 && items[0].text() == kUidKey && items[1].type == Type::Integer &&
                (items[1].isUnsigned || items[1].i >= 0))
                return Node::uid(items[1].u);
            return Node::container(Type::Dict, items, uint32_t(count));
        }
        default:
            failAt(index, "unsupported object type " + hex(marker));
        }
    }

    void checkKeys(uint64_t index, const Node *kv, uint64_t pairs)
    {
        // Keeping either of two equal keys would lose data.
        size_t dup = findDuplicateKey(kv, size_t(pairs));
        if (dup != SIZE_MAX)
            failAt(index, "duplicate key \"" + std::string(kv[2 * dup].text().substr(0, 40)) + "\"");
    }

    const unsigned char *b_;
    size_t size_;
    Document &doc_;
    unsigned offsetSize_ = 0, refSize_ = 0;
    uint64_t objects_ = 0, tableOffset_ = 0, objectsEnd_ = 0;
    uint64_t limit_ = 0;
    std::vector<Memo> memo_;
    std::string error_;
};

}  // namespace

bool readBinary(std::string_view bytes, Document &doc, std::string &error)
{
    return BinaryReader(bytes, doc).run(error);
}

}  // namespace kestrune
