#include "binary_writer.h"

#include <sys/mman.h>

#include <bit>
#include <cstring>
#include <new>
#include <vector>

#include "utf.h"

namespace kestrune {

namespace {

constexpr size_t kMaxOutput = INT32_MAX;

unsigned widthFor(uint64_t v)
{
    return v <= 0xFF ? 1 : v <= 0xFFFF ? 2 : v <= 0xFFFFFFFFull ? 4 : 8;
}

void putBE(char *out, uint64_t v, unsigned n)
{
    for (unsigned k = 0; k < n; ++k)
        out[k] = char(v >> (8 * (n - 1 - k)));
}

bool isContainer(const Node &n) { return n.type == Type::Array || n.type == Type::Dict; }

class BinaryWriter {
public:
    explicit BinaryWriter(Buffer &out) : out_(out) {}

    bool write(const Node &root)
    {
        flatten(root);
        const uint64_t count = objects_.size();
        refSize_ = widthFor(count - 1);

        out_.reserve(out_.size() + estimate());
        out_.append("bplist00", 8);
        std::vector<uint64_t> offsets;
        offsets.reserve(objects_.size());
        for (size_t k = 0; k < objects_.size(); ++k) {
            offsets.push_back(out_.size());
            object(k);
            if (out_.size() > kMaxOutput)
                return false;
        }
        const uint64_t tableOffset = out_.size();
        const unsigned offsetSize = widthFor(offsets.empty() ? 0 : offsets.back());
        char *t = out_.ensure(offsets.size() * offsetSize + 32);
        for (uint64_t off : offsets) {
            putBE(t, off, offsetSize);
            t += offsetSize;
        }
        std::memset(t, 0, 6);
        t[6] = char(offsetSize);
        t[7] = char(refSize_);
        putBE(t + 8, count, 8);
        putBE(t + 16, 0, 8);
        putBE(t + 24, tableOffset, 8);
        out_.advance(offsets.size() * offsetSize + 32);
        return out_.size() <= kMaxOutput;
    }

private:
    // --- pass 1: number the objects -------------------------------------------

    static uint64_t hashOf(const Node &n)
    {
        uint64_t h;
        switch (n.type) {
        case Type::String:
        case Type::Data:
            h = hashBytes(n.bytes, n.size);
            break;
        default:
            // A full mix: dates and round reals have all-zero low bits, which
            // a plain multiply would leave in the slot index.
            h = n.u;
            h ^= h >> 33;
            h *= 0xFF51AFD7ED558CCDull;
            h ^= h >> 33;
            h *= 0xC4CEB9FE1A85EC53ull;
            h ^= h >> 33;
            break;
        }
        return h ^ (uint64_t(n.type) << 56) ^ (n.isUnsigned ? 1 : 0);
    }

    static bool same(const Node &a, const Node &b)
    {
        if (a.type != b.type)
            return false;
        switch (a.type) {
        case Type::String:
        case Type::Data:
            return a.size == b.size && (a.size == 0 || std::memcmp(a.bytes, b.bytes, a.size) == 0);
        default:
            // Numbers, dates and UIDs are equal when their bits are: 0.0 and
            // -0.0 stay apart.
            return a.u == b.u && a.isUnsigned == b.isUnsigned;
        }
    }

    struct Slot {
        uint32_t index;  // object number + 1; 0 marks an empty slot
        uint32_t tag;    // high bits of the hash, to skip most mismatches unread
    };

    // The table is large and probed at random: it lives in memory of its
    // own, zeroed by the kernel and backed by huge pages where the system
    // allows, so probes miss the TLB less.
    class SlotTable {
    public:
        SlotTable() = default;
        SlotTable(const SlotTable &) = delete;
        SlotTable &operator=(const SlotTable &) = delete;
        ~SlotTable() { release(); }

        void reset(size_t n)
        {
            release();
            void *p = mmap(nullptr, n * sizeof(Slot), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (p == MAP_FAILED)
                throw std::bad_alloc();
            madvise(p, n * sizeof(Slot), MADV_HUGEPAGE);
            slots_ = static_cast<Slot *>(p);
            size_ = n;
        }
        size_t size() const { return size_; }
        void swap(SlotTable &o)
        {
            std::swap(slots_, o.slots_);
            std::swap(size_, o.size_);
        }
        Slot &operator[](size_t k) { return slots_[k]; }

    private:
        void release()
        {
            if (slots_ != nullptr)
                munmap(slots_, size_ * sizeof(Slot));
            slots_ = nullptr;
            size_ = 0;
        }
        Slot *slots_ = nullptr;
        size_t size_ = 0;
    };

    void growTable(size_t atLeast)
    {
        size_t size = 1024;
        while (size < atLeast)
            size *= 2;
        SlotTable old;
        old.swap(table_);
        table_.reset(size);
        const size_t mask = size - 1;
        for (size_t s = 0; s < old.size(); ++s) {
            Slot slot = old[s];
            if (slot.index == 0)
                continue;
            size_t k = hashOf(*objects_[slot.index - 1]) & mask;
            while (table_[k].index != 0)
                k = (k + 1) & mask;
            table_[k] = slot;
        }
    }

    // The object number of a scalar, shared with every equal scalar.
    uint32_t scalar(const Node &n)
    {
        if ((scalars_ + 1) * 10 > table_.size() * 7)
            growTable(table_.size() * 2);
        const size_t mask = table_.size() - 1;
        const uint64_t h = hashOf(n);
        const auto tag = uint32_t(h >> 32);
        size_t k = h & mask;
        while (table_[k].index != 0) {
            if (table_[k].tag == tag && same(*objects_[table_[k].index - 1], n))
                return table_[k].index - 1;
            k = (k + 1) & mask;
        }
        auto index = uint32_t(objects_.size());
        objects_.push_back(&n);
        table_[k] = Slot{index + 1, tag};
        ++scalars_;
        return index;
    }

    // Counts the values of the tree, to size the tables once.
    static void count(const Node &n, size_t &containers, size_t &scalars)
    {
        if (!isContainer(n)) {
            ++scalars;
            return;
        }
        ++containers;
        const size_t entries = n.type == Type::Dict ? 2 * size_t(n.size) : n.size;
        for (size_t k = 0; k < entries; ++k)
            count(n.items[k], containers, scalars);
    }

    uint32_t number(const Node &n)
    {
        if (!isContainer(n))
            return scalar(n);
        auto index = uint32_t(objects_.size());
        objects_.push_back(&n);
        const size_t entries = n.type == Type::Dict ? 2 * size_t(n.size) : n.size;
        // Containers take their blocks of references in the order of their
        // numbers, so writing them in that order walks refs_ from the start.
        const size_t block = refs_.size();
        refs_.resize(block + entries);
        // The table is far larger than the caches: ask for the slots of all
        // the scalar children at once, so their misses overlap.
        const size_t mask = table_.size() - 1;
        for (size_t k = 0; k < entries; ++k)
            if (!isContainer(n.items[k]))
                __builtin_prefetch(&table_[hashOf(n.items[k]) & mask]);
        if (n.type == Type::Array) {
            for (size_t k = 0; k < entries; ++k) {
                uint32_t r = number(n.items[k]);
                refs_[block + k] = r;
            }
        } else {
            // The file lists all keys, then all values.
            for (size_t k = 0; k < n.size; ++k) {
                uint32_t key = number(n.items[2 * k]);
                refs_[block + k] = key;
                uint32_t value = number(n.items[2 * k + 1]);
                refs_[block + n.size + k] = value;
            }
        }
        return index;
    }

    void flatten(const Node &root)
    {
        size_t containers = 0, scalars = 0;
        count(root, containers, scalars);
        objects_.reserve(containers + scalars);
        refs_.reserve(containers + scalars);
        // Most lists repeat many scalars, so room for every occurrence at a
        // load of 0.8 rarely needs to grow.
        growTable(scalars + scalars / 4 + 2);
        number(root);
    }

    // --- pass 2: write them ---------------------------------------------------

    // An upper bound of the file's size, so the output is allocated once.
    size_t estimate() const
    {
        size_t total = 8 + 32 + refs_.size() * refSize_;
        for (const Node *n : objects_) {
            total += 1 + 9 + 8;  // marker, length or value, offset entry
            if (n->type == Type::String)
                total += 2 * size_t(n->size);
            else if (n->type == Type::Data)
                total += n->size;
        }
        return total;
    }

    void marker(unsigned type, uint64_t length)
    {
        if (length < 15) {
            out_.push(char((type << 4) | length));
            return;
        }
        unsigned w = widthFor(length);
        char *o = out_.ensure(2 + w);
        o[0] = char((type << 4) | 0xF);
        o[1] = char(0x10 | std::countr_zero(w));
        putBE(o + 2, length, w);
        out_.advance(2 + w);
    }

    void fixed(unsigned m, uint64_t v, unsigned n)
    {
        char *o = out_.ensure(1 + n);
        o[0] = char(m);
        putBE(o + 1, v, n);
        out_.advance(1 + n);
    }

    void object(size_t k)
    {
        const Node &n = *objects_[k];
        switch (n.type) {
        case Type::Boolean:
            out_.push(n.i ? char(0x09) : char(0x08));
            break;
        case Type::Integer:
            if (n.isUnsigned) {
                char *o = out_.ensure(17);
                o[0] = char(0x14);
                putBE(o + 1, 0, 8);
                putBE(o + 9, n.u, 8);
                out_.advance(17);
            } else if (n.i < 0) {
                fixed(0x13, n.u, 8);
            } else {
                unsigned w = widthFor(n.u);
                fixed(0x10 | unsigned(std::countr_zero(w)), n.u, w);
            }
            break;
        case Type::Real:
            fixed(0x23, std::bit_cast<uint64_t>(n.d), 8);
            break;
        case Type::Date:
            fixed(0x33, std::bit_cast<uint64_t>(n.d), 8);
            break;
        case Type::Uid: {
            unsigned w = widthFor(n.u);
            fixed(0x80 | (w - 1), n.u, w);
            break;
        }
        case Type::Data:
            marker(0x4, n.size);
            out_.append(n.bytes, n.size);
            break;
        case Type::String:
            if (isAscii(n.text())) {
                marker(0x5, n.size);
                out_.append(n.bytes, n.size);
            } else {
                size_t units = utf16Length(n.text());
                marker(0x6, units);
                writeUtf16BE(n.text(), reinterpret_cast<unsigned char *>(out_.ensure(2 * units)));
                out_.advance(2 * units);
            }
            break;
        case Type::Array:
        case Type::Dict: {
            const bool dict = n.type == Type::Dict;
            const size_t entries = dict ? 2 * size_t(n.size) : n.size;
            marker(dict ? 0xD : 0xA, n.size);
            char *o = out_.ensure(entries * refSize_);
            const uint32_t *r = refs_.data() + nextRefs_;
            nextRefs_ += entries;
            for (size_t e = 0; e < entries; ++e) {
                putBE(o, r[e], refSize_);
                o += refSize_;
            }
            out_.advance(entries * refSize_);
            break;
        }
        }
    }

    Buffer &out_;
    std::vector<const Node *> objects_;
    std::vector<uint32_t> refs_;
    size_t nextRefs_ = 0;            // where the next container's references start
    SlotTable table_;                // open addressing
    size_t scalars_ = 0;
    unsigned refSize_ = 1;
};

}  // namespace

bool writeBinary(const Node &root, Buffer &out)
{
    return BinaryWriter(out).write(root);
}

}  // namespace kestrune
