#include "binary_writer.h"

#include <sys/mman.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <vector>

#include "ordered_pieces.h"
#include "parallel.h"
#include "utf.h"

namespace kestrune {

namespace {

constexpr size_t kMaxOutput = INT32_MAX;

// Below this many values a list is numbered and written on one thread:
// starting threads, and waiting for the last of them, would cost more than
// they save. Above it, each thread takes at least kPerPart values.
constexpr size_t kParallelFrom = size_t(1) << 20;
constexpr size_t kPerPart = size_t(1) << 17;

size_t partsFor(size_t values)
{
    return values < kParallelFrom ? 1 : std::min(workerCount(), values / kPerPart);
}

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

// Writes objects, given in the order of their numbers, to a sink that has
// ensure() for small sizes, advance(), push() and append(). A container's
// references are read from refs in turn.
template <typename Sink>
class ObjectWriter {
public:
    ObjectWriter(Sink &out, const uint32_t *refs, unsigned refSize) : out_(out), refs_(refs), refSize_(refSize) {}

    void object(const Node &n)
    {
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
                const size_t units = utf16Length(n.text());
                marker(0x6, units);
                if (2 * units <= kStep) {
                    writeUtf16BE(n.text(), reinterpret_cast<unsigned char *>(out_.ensure(2 * units)));
                    out_.advance(2 * units);
                } else {
                    // Too long to ask the sink for at once.
                    std::vector<unsigned char> wide(2 * units);
                    writeUtf16BE(n.text(), wide.data());
                    out_.append(reinterpret_cast<const char *>(wide.data()), wide.size());
                }
            }
            break;
        case Type::Array:
        case Type::Dict: {
            const bool dict = n.type == Type::Dict;
            const size_t entries = dict ? 2 * size_t(n.size) : n.size;
            marker(dict ? 0xD : 0xA, n.size);
            for (size_t e = 0; e < entries;) {
                const size_t step = std::min(entries - e, kStep / 8);
                char *o = out_.ensure(step * refSize_);
                for (size_t end = e + step; e < end; ++e) {
                    putBE(o, refs_[e], refSize_);
                    o += refSize_;
                }
                out_.advance(step * refSize_);
            }
            refs_ += entries;
            break;
        }
        }
    }

private:
    // The most asked of the sink's ensure() at once.
    static constexpr size_t kStep = 64 * 1024;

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

    Sink &out_;
    const uint32_t *refs_;
    const unsigned refSize_;
};

// The offset table and the trailer, for objects at the given offsets; the
// table starts at tableOffset.
template <typename Emit>
void writeTableAndTrailer(const std::vector<uint64_t> &offsets, uint64_t tableOffset, unsigned refSize, Emit emit)
{
    const unsigned offsetSize = widthFor(offsets.empty() ? 0 : offsets.back());
    char chunk[64 * 1024];
    size_t used = 0;
    for (uint64_t off : offsets) {
        if (used + offsetSize > sizeof chunk) {
            emit(chunk, used);
            used = 0;
        }
        putBE(chunk + used, off, offsetSize);
        used += offsetSize;
    }
    if (used + 32 > sizeof chunk) {
        emit(chunk, used);
        used = 0;
    }
    char *t = chunk + used;
    std::memset(t, 0, 6);
    t[6] = char(offsetSize);
    t[7] = char(refSize);
    putBE(t + 8, offsets.size(), 8);
    putBE(t + 16, 0, 8);
    putBE(t + 24, tableOffset, 8);
    emit(chunk, used + 32);
}

class BinaryWriter {
public:
    // Numbers the objects; false when they are too many.
    bool number(const Node &root)
    {
        if (!flatten(root))
            return false;
        refSize_ = widthFor(occurrences_.size() - 1);
        return true;
    }

    bool write(Buffer &out)
    {
        const size_t start = out.size();
        out.reserve(out.size() + estimate());
        out.append("bplist00", 8);
        std::vector<uint64_t> offsets;
        offsets.reserve(occurrences_.size());
        ObjectWriter<Buffer> objects(out, refs_.data(), refSize_);
        for (const Node *n : occurrences_) {
            offsets.push_back(out.size() - start);
            objects.object(*n);
            if (out.size() > kMaxOutput)
                return false;
        }
        writeTableAndTrailer(offsets, out.size() - start, refSize_,
                             [&](const char *bytes, size_t n) { out.append(bytes, n); });
        return out.size() <= kMaxOutput;
    }

    // Writes the objects in parts on several threads, each part's bytes
    // handed on in order by one writer as they come.
    bool write(PieceSink &sink, size_t &length)
    {
        if (!sink.put("bplist00", 8, 0))
            return false;
        const size_t count = occurrences_.size();
        // Objects are fewer than values, and each is more work.
        const size_t parts = partsFor(2 * count);
        std::vector<size_t> bounds(parts + 1), firstRef(parts + 1, 0);
        for (size_t p = 0; p <= parts; ++p)
            bounds[p] = count * p / parts;
        // Where each part's references start: after those of the containers
        // of the parts before it.
        forEachPart(parts, [&](size_t p) {
            size_t refs = 0;
            for (size_t k = bounds[p]; k < bounds[p + 1]; ++k) {
                const Node &n = *occurrences_[k];
                if (isContainer(n))
                    refs += n.type == Type::Dict ? 2 * size_t(n.size) : n.size;
            }
            firstRef[p + 1] = refs;
        });
        for (size_t p = 0; p < parts; ++p)
            firstRef[p + 1] += firstRef[p];

        // Each object's offset within its part, then within the file.
        std::vector<uint64_t> offsets(count);
        std::vector<uint64_t> lengths(parts, 0);
        OrderedPieces pieces(sink, 8, parts, kMaxOutput);
        forEachPart(parts, [&](size_t p) {
            PartSink out(pieces, p);
            ObjectWriter<PartSink> objects(out, refs_.data() + firstRef[p], refSize_);
            for (size_t k = bounds[p]; k < bounds[p + 1] && !pieces.tooLarge(); ++k) {
                offsets[k] = out.size();
                objects.object(*occurrences_[k]);
            }
            lengths[p] = out.size();
            out.finish();
        });
        if (!pieces.ok() || pieces.tooLarge())
            return false;
        std::vector<uint64_t> starts(parts, 8);
        for (size_t p = 1; p < parts; ++p)
            starts[p] = starts[p - 1] + lengths[p - 1];
        forEachPart(parts, [&](size_t p) {
            for (size_t k = bounds[p]; k < bounds[p + 1]; ++k)
                offsets[k] += starts[p];
        });
        const uint64_t tableOffset = 8 + pieces.length();
        uint64_t at = tableOffset;
        bool ok = true;
        writeTableAndTrailer(offsets, tableOffset, refSize_, [&](const char *bytes, size_t n) {
            ok = ok && at + n <= kMaxOutput && sink.put(bytes, n, at);
            at += n;
        });
        length = size_t(at);
        return ok;
    }

private:
    // --- pass 1: number the objects -------------------------------------------
    //
    // Objects are numbered in the order a walk of the tree first meets them:
    // a container where it is met, then its entries (a dictionary's keys and
    // values in turn); a scalar equal to one met before takes that one's
    // number. The walk lists every occurrence; the equal scalars are then
    // found on several threads, each keeping the scalars of its own share of
    // hash values in the order met, so the numbers are the same however many
    // threads there are.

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

    // The 32 bits of a scalar's hash that are kept: the top ones choose
    // its share, the low ones its slot.
    static uint32_t shortHash(const Node &n)
    {
        const uint64_t h = hashOf(n);
        return uint32_t(h ^ (h >> 32));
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
        uint32_t occurrence;  // + 1; 0 marks an empty slot
        uint32_t hash;        // to skip most mismatches unread
    };

    // A share's table is probed at random: it lives in memory of its own,
    // set up at once by the thread that uses it and backed by huge pages
    // where the system allows, so probes neither fault nor miss the TLB as
    // often.
    class SlotTable {
    public:
        SlotTable() = default;
        SlotTable(const SlotTable &) = delete;
        SlotTable &operator=(const SlotTable &) = delete;
        ~SlotTable() { release(); }

        void reset(size_t n)
        {
            release();
            void *p = mmap(nullptr, n * sizeof(Slot), PROT_READ | PROT_WRITE,
                           MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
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
        const Slot &operator[](size_t k) const { return slots_[k]; }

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

    static void grow(SlotTable &table, size_t atLeast)
    {
        size_t size = 1024;
        while (size < atLeast)
            size *= 2;
        SlotTable old;
        old.swap(table);
        table.reset(size);
        const size_t mask = size - 1;
        for (size_t s = 0; s < old.size(); ++s) {
            const Slot slot = old[s];
            if (slot.occurrence == 0)
                continue;
            size_t k = slot.hash & mask;
            while (table[k].occurrence != 0)
                k = (k + 1) & mask;
            table[k] = slot;
        }
    }

    // A scalar's occurrence and its short hash, as a share meets it.
    struct Met {
        uint32_t occurrence;
        uint32_t hash;
    };

    // The table is far larger than the caches and probed at random: what
    // the scalars some way ahead will read is asked for now, in stages (the
    // slot, then the value a filled slot names, then that value itself), so
    // the misses overlap instead of following one another.
    void prefetchAhead(const SlotTable &table, const std::vector<Met> &list, size_t j, size_t count) const
    {
        constexpr size_t kSlotAhead = 24, kIndexAhead = 12, kValueAhead = 6;
        const size_t mask = table.size() - 1;
        if (j + kSlotAhead < count) {
            __builtin_prefetch(&table[list[j + kSlotAhead].hash & mask]);
            __builtin_prefetch(occurrences_[list[j + kSlotAhead].occurrence]);
        }
        if (j + kIndexAhead < count) {
            const Slot slot = table[list[j + kIndexAhead].hash & mask];
            if (slot.occurrence != 0 && slot.hash == list[j + kIndexAhead].hash)
                __builtin_prefetch(&occurrences_[slot.occurrence - 1]);
        }
        if (j + kValueAhead < count) {
            const Met ahead = list[j + kValueAhead];
            const Slot slot = table[ahead.hash & mask];
            if (slot.occurrence != 0 && slot.hash == ahead.hash) {
                const Node *seen = occurrences_[slot.occurrence - 1];
                __builtin_prefetch(seen);
                const Node *now = occurrences_[ahead.occurrence];
                if (now->type == Type::String || now->type == Type::Data)
                    __builtin_prefetch(now->bytes);
            }
        }
    }

    static size_t entriesOf(const Node &n)
    {
        return !isContainer(n) ? 0 : n.type == Type::Dict ? 2 * size_t(n.size) : n.size;
    }

    // The occurrences of a value: itself and everything inside it. Every
    // occurrence but the value's own is an entry of a container in it, so
    // they also take one less than this many references.
    static size_t occurrencesIn(const Node &n)
    {
        size_t total = 1;
        for (size_t k = 0, entries = entriesOf(n); k < entries; ++k)
            total += occurrencesIn(n.items[k]);
        return total;
    }

    // Where the walk puts the next occurrence and the next block of
    // references.
    struct Cursor {
        size_t occurrence = 0;
        size_t ref = 0;
    };

    // Lists the occurrences in walk order into occurrences_, and each
    // container's entries as occurrences in refs_, the blocks in the order
    // of the containers. The large container met is walked in parts.
    void walk(const Node &n, Cursor &at)
    {
        occurrences_[at.occurrence++] = &n;
        if (!isContainer(n))
            return;
        const size_t block = at.ref;
        at.ref += entriesOf(n);
        if (&n == split_) {
            walkSplit(n, block, at);
            return;
        }
        walkEntries(n, 0, n.type == Type::Dict ? n.size : entriesOf(n), block, at);
    }

    // Entries [from, to) of n (pairs of a dictionary), whose references
    // start at block.
    void walkEntries(const Node &n, size_t from, size_t to, size_t block, Cursor &at)
    {
        if (n.type == Type::Array) {
            for (size_t k = from; k < to; ++k) {
                refs_[block + k] = uint32_t(at.occurrence);
                walk(n.items[k], at);
            }
        } else {
            // The file lists all keys, then all values.
            for (size_t k = from; k < to; ++k) {
                refs_[block + k] = uint32_t(at.occurrence);
                walk(n.items[2 * k], at);
                refs_[block + n.size + k] = uint32_t(at.occurrence);
                walk(n.items[2 * k + 1], at);
            }
        }
    }

    // The large container's entries, split into parts: each part's first
    // occurrence and reference follow from the occurrences counted in the
    // parts before it.
    void walkSplit(const Node &n, size_t block, Cursor &at)
    {
        const size_t parts = splitOccurrences_.size();
        const size_t units = n.type == Type::Dict ? n.size : entriesOf(n);
        const size_t perUnit = n.type == Type::Dict ? 2 : 1;
        std::vector<Cursor> starts(parts);
        for (size_t p = 0; p < parts; ++p) {
            starts[p] = at;
            const size_t children = perUnit * (units * (p + 1) / parts - units * p / parts);
            at.occurrence += splitOccurrences_[p];
            at.ref += splitOccurrences_[p] - children;
        }
        forEachPart(parts, [&](size_t p) {
            Cursor mine = starts[p];
            walkEntries(n, units * p / parts, units * (p + 1) / parts, block, mine);
        });
    }

    // The occurrences in the tree, counting those in the large container
    // found beforehand.
    size_t occurrencesOutside(const Node &n) const
    {
        if (&n == split_) {
            size_t inside = 1;
            for (size_t v : splitOccurrences_)
                inside += v;
            return inside;
        }
        size_t total = 1;
        for (size_t k = 0, entries = entriesOf(n); k < entries; ++k)
            total += occurrencesOutside(n.items[k]);
        return total;
    }

    // Chooses the container walked in parts, the largest of the root and
    // its entries, and counts the occurrences in each part of it.
    void findSplit(const Node &root)
    {
        const Node *best = nullptr;
        auto consider = [&](const Node &n) {
            if (isContainer(n) && n.size >= 16384 && (best == nullptr || n.size > best->size))
                best = &n;
        };
        consider(root);
        for (size_t k = 0, entries = entriesOf(root); k < entries; ++k)
            consider(root.items[k]);
        if (best == nullptr)
            return;
        split_ = best;
        const size_t parts = std::min(workerCount(), size_t(best->size) / 8192);
        const size_t units = best->type == Type::Dict ? best->size : entriesOf(*best);
        const size_t perUnit = best->type == Type::Dict ? 2 : 1;
        splitOccurrences_.assign(parts, 0);
        forEachPart(parts, [&](size_t p) {
            size_t total = 0;
            for (size_t k = perUnit * (units * p / parts), end = perUnit * (units * (p + 1) / parts); k < end; ++k)
                total += occurrencesIn(best->items[k]);
            splitOccurrences_[p] = total;
        });
    }

    static constexpr uint32_t kNumbered = 0x80000000u;  // marks an object number

    // False when the occurrences are too many to number.
    bool flatten(const Node &root)
    {
        findSplit(root);
        const size_t total = occurrencesOutside(root);
        if (total >= kNumbered)
            return false;
        occurrences_.resize(total);
        refs_.resize(total - 1);
        Cursor at;
        walk(root, at);

        // first[i]: the first occurrence equal to occurrence i (i itself for
        // a container or a scalar met for the first time). Each part lists
        // its scalars by share, in the order met; a share then reads its
        // lists part after part, so it meets its scalars in walk order.
        std::vector<uint32_t> first(total);
        const size_t parts = partsFor(total);
        const unsigned shareBits = parts == 1 ? 0 : unsigned(std::bit_width(parts - 1));
        const size_t shares = size_t(1) << shareBits;
        std::vector<std::vector<Met>> lists(parts * shares);
        forEachPart(parts, [&](size_t p) {
            std::vector<Met> *mine = &lists[p * shares];
            const size_t begin = total * p / parts, end = total * (p + 1) / parts;
            for (size_t s = 0; s < shares; ++s)
                // A share's hash values are drawn evenly: its part of the
                // scalars rarely strays far from the mean.
                mine[s].reserve((end - begin) / shares + (end - begin) / (16 * shares) + 64);
            for (size_t i = begin; i < end; ++i) {
                first[i] = uint32_t(i);
                const Node &n = *occurrences_[i];
                if (isContainer(n))
                    continue;
                const uint32_t h = shortHash(n);
                mine[shareBits == 0 ? 0 : h >> (32 - shareBits)].push_back(Met{uint32_t(i), h});
            }
        });
        forEachPart(shares, [&](size_t share) {
            size_t expected = 0;
            for (size_t p = 0; p < parts; ++p)
                expected += lists[p * shares + share].size();
            SlotTable table;
            // Most lists repeat most scalars (keys, flags, small numbers):
            // room for a third of the share's occurrences at a load of 0.7
            // is mostly enough, and a list of unique values grows it twice.
            grow(table, expected / 2 + 2);
            size_t used = 0;
            for (size_t p = 0; p < parts; ++p) {
                std::vector<Met> &list = lists[p * shares + share];
                const size_t count = list.size();
                for (size_t j = 0; j < count; ++j) {
                    prefetchAhead(table, list, j, count);
                    const Met met = list[j];
                    if ((used + 1) * 10 > table.size() * 7)
                        grow(table, table.size() * 2);
                    const size_t mask = table.size() - 1;
                    size_t k = met.hash & mask;
                    for (;;) {
                        const Slot slot = table[k];
                        if (slot.occurrence == 0) {
                            table[k] = Slot{met.occurrence + 1, met.hash};
                            ++used;
                            break;
                        }
                        if (slot.hash == met.hash &&
                            same(*occurrences_[slot.occurrence - 1], *occurrences_[met.occurrence])) {
                            first[met.occurrence] = slot.occurrence - 1;
                            break;
                        }
                        k = (k + 1) & mask;
                    }
                }
                std::vector<Met>().swap(list);
            }
        });

        // Numbers for the first occurrences, in walk order, counted by part
        // and then handed out from each part's start.
        std::vector<size_t> news(parts + 1, 0);
        forEachPart(parts, [&](size_t p) {
            size_t n = 0;
            for (size_t i = total * p / parts, end = total * (p + 1) / parts; i < end; ++i)
                n += first[i] == i;
            news[p + 1] = n;
        });
        for (size_t p = 0; p < parts; ++p)
            news[p + 1] += news[p];
        forEachPart(parts, [&](size_t p) {
            uint32_t next = uint32_t(news[p]);
            for (size_t i = total * p / parts, end = total * (p + 1) / parts; i < end; ++i)
                if (first[i] == i)
                    first[i] = kNumbered | next++;
        });
        // A repeat takes its first occurrence's number; numbers are set
        // only above, so reading them here races with nothing.
        forEachPart(parts, [&](size_t p) {
            for (size_t i = total * p / parts, end = total * (p + 1) / parts; i < end; ++i)
                if ((first[i] & kNumbered) == 0)
                    first[i] = first[first[i]];
        });
        forEachPart(parts, [&](size_t p) {
            for (size_t r = refs_.size() * p / parts, end = refs_.size() * (p + 1) / parts; r < end; ++r)
                refs_[r] = first[refs_[r]] & ~kNumbered;
        });
        // The objects are the first occurrences, in order: each part's from
        // the number its first one took.
        std::vector<const Node *> objects(news[parts]);
        forEachPart(parts, [&](size_t p) {
            size_t next = news[p];
            for (size_t i = total * p / parts, end = total * (p + 1) / parts; i < end; ++i)
                if ((first[i] & ~kNumbered) == next)
                    objects[next++] = occurrences_[i];
        });
        occurrences_.swap(objects);
        return true;
    }

    // --- pass 2: write them ---------------------------------------------------

    // An upper bound of the file's size, so the output is allocated once.
    size_t estimate() const
    {
        size_t total = 8 + 32 + refs_.size() * refSize_;
        for (const Node *n : occurrences_) {
            total += 1 + 9 + 8;  // marker, length or value, offset entry
            if (n->type == Type::String)
                total += 2 * size_t(n->size);
            else if (n->type == Type::Data)
                total += n->size;
        }
        return total;
    }

    // Every value met, in walk order; once numbered, the objects in the
    // order of their numbers.
    std::vector<const Node *> occurrences_;
    std::vector<uint32_t> refs_;
    unsigned refSize_ = 1;
    // The container walked in parts, if any, and the occurrences in each.
    const Node *split_ = nullptr;
    std::vector<size_t> splitOccurrences_;
};

}  // namespace

bool writeBinary(const Node &root, Buffer &out)
{
    BinaryWriter writer;
    return writer.number(root) && writer.write(out);
}

bool writeBinary(const Node &root, PieceSink &sink, size_t &length)
{
    BinaryWriter writer;
    return writer.number(root) && writer.write(sink, length);
}

}  // namespace kestrune
