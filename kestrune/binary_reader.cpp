#include "binary_reader.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <new>
#include <unordered_map>
#include <vector>

#include "excerpt.h"
#include "dates.h"
#include "huge_pages.h"
#include "parallel.h"
#include "utf.h"
#include "xml_text_size.h"

namespace kestrune {

namespace {

constexpr unsigned kMaxDepth = 512;
constexpr size_t kTrailerSize = 32;
constexpr size_t kHeaderSize = 8;

// Unwinds a read; the message names what was wrong.
struct Failure {
    std::string what;
};

// Unwinds a part of the parallel second pass that met an object another
// part is reading.
struct Conflict {};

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

// Reads in two passes. The first decodes every object that holds no
// references, each once, independently of the others and so on several
// threads for a large file; it only notes where containers are. The second
// walks the tree from the top object, building containers from what the
// first pass decoded. An object the first pass could not decode is an error
// only if the tree reaches it, and is then decoded again for the message.
//
// Work and memory stay in proportion to the file, whatever it claims:
// entries of the offset table that give one offset are one object, decoded
// once; a string whose bytes run into another object's (which no writer
// makes, but a file may claim) waits until the tree reaches it, so the
// first pass decodes no byte twice; what the second pass decodes and builds
// is charged against the bound on the XML text as it goes, since every
// value it builds is written at least once.
class BinaryReader {
public:
    BinaryReader(std::string_view bytes, Document &doc, const BinarySplit &split)
        : b_(reinterpret_cast<const unsigned char *>(bytes.data())), size_(bytes.size()), doc_(doc), split_(split)
    {
    }

    bool run(std::string &error)
    {
        try {
            parse();
            return true;
        } catch (const Failure &failure) {
            error = "Binary property list error: " + failure.what + ".";
            return false;
        }
    }

private:
    // kEscapedLeaf: a string whose XML text has characters to escape, so
    // its length there is not its own (see escaped_). kDuplicate: an entry
    // with the offset of an earlier one, whose number its node holds.
    // kDeferred: a string that overlaps another object, decoded on reach.
    enum Kind : uint8_t { kLeaf, kEscapedLeaf, kBadLeaf, kContainer, kDuplicate, kDeferred };

    // A container, found by the first pass and built by the second. The
    // container's node in nodes_ holds where this record is (see at()).
    struct Container {
        Node node;
        TextSize text;         // of the expanded subtree, see limit_
        uint16_t height = 0;   // container levels below and including this one
        uint8_t state = 0;     // 0 not read, 1 being read, 2 read
    };

    static constexpr unsigned kPartShift = 40;

    [[noreturn]] static void fail(std::string what) { throw Failure{std::move(what)}; }

    [[noreturn]] static void failAt(uint64_t object, std::string what)
    {
        fail("object " + std::to_string(object) + ": " + what);
    }

    // Records why an object cannot be read, when the caller wants to know.
    template <typename Message>
    static bool refuse(std::string *why, uint64_t object, Message message)
    {
        if (why != nullptr)
            *why = "object " + std::to_string(object) + ": " + std::string(message());
        return false;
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
        // Shared objects, and the indentation around them, may not make a
        // small file into a huge XML text.
        limit_ = rootTextLimit(size_);
        findSharedOffsets();
        decodeAll();
        resolveInParallel(top);
        TextSize text;
        uint16_t height = 0;
        Walk walk{doc_.arena, nullptr};
        doc_.root = resolve(top, 0, text, height, walk);
        // A leaf at the top has no container to check it.
        if (text.at(0) > limit_)
            tooLarge();
    }

    size_t threads() const { return split_.threads == 0 ? workerCount() : split_.threads; }

    // --- first pass ----------------------------------------------------------

    uint64_t rawOffset(uint64_t object) const
    {
        return readBE(b_ + tableOffset_ + object * offsetSize_, offsetSize_);
    }

    // Writers put objects in the order of their numbers, so offsets rise
    // and each object ends where the next begins. Otherwise the table is
    // sorted once: entries that share an offset become one object, and
    // each object learns where the next one in the file begins.
    void findSharedOffsets()
    {
        uint64_t previous = 0;
        bool rising = true;
        for (uint64_t i = 0; i < objects_ && rising; ++i) {
            const uint64_t off = rawOffset(i);
            rising = i == 0 || off > previous;
            previous = off;
        }
        if (rising)
            return;
        std::vector<std::pair<uint64_t, uint64_t>> byOffset;
        byOffset.resize(size_t(objects_));
        for (uint64_t i = 0; i < objects_; ++i)
            byOffset[size_t(i)] = {rawOffset(i), i};
        std::sort(byOffset.begin(), byOffset.end());
        canonical_.resize(size_t(objects_));
        nextOffset_.resize(size_t(objects_));
        for (size_t k = 0; k < byOffset.size();) {
            size_t same = k;
            while (same < byOffset.size() && byOffset[same].first == byOffset[k].first)
                ++same;
            const uint64_t next = same < byOffset.size() ? byOffset[same].first : objectsEnd_;
            for (size_t j = k; j < same; ++j) {
                canonical_[size_t(byOffset[j].second)] = byOffset[k].second;
                nextOffset_[size_t(byOffset[j].second)] = next;
            }
            k = same;
        }
    }

    // Where the object after this one begins: the end of the room it has.
    uint64_t roomEnd(uint64_t object) const
    {
        if (!nextOffset_.empty())
            return nextOffset_[size_t(object)];
        return object + 1 < objects_ ? std::min(rawOffset(object + 1), objectsEnd_) : objectsEnd_;
    }

    // For a string: how many bytes of the file its characters take, and
    // where they end; false for any other object or a malformed length,
    // whose decoding costs little either way.
    bool stringSpan(uint64_t object, uint64_t off, uint64_t &bytes, uint64_t &end) const
    {
        const unsigned marker = b_[off];
        if ((marker >> 4) != 0x5 && (marker >> 4) != 0x6)
            return false;
        uint64_t n = 0;
        if (!length(object, marker & 0xF, off, n, nullptr) || n > objectsEnd_)
            return false;
        bytes = (marker >> 4) == 0x6 ? 2 * n : n;
        end = off + bytes;
        return true;
    }

    void decodeAll()
    {
        // Left uninitialised: every entry the second pass reads is set by
        // the first, each part's by its own thread.
        nodes_.reset(static_cast<Node *>(::operator new[](size_t(objects_) * sizeof(Node))));
        adviseHugePages(nodes_.get(), size_t(objects_) * sizeof(Node));
        kinds_.reset(new Kind[size_t(objects_)]);
        const size_t parts = objects_ < split_.objects ? 1 : std::min<uint64_t>(threads(), objects_);
        containers_.resize(parts);
        std::vector<std::shared_ptr<Arena>> arenas(parts);
        for (auto &arena : arenas) {
            arena = std::make_shared<Arena>();
            doc_.keep(arena);
        }
        std::vector<std::vector<std::pair<uint64_t, uint64_t>>> escaped(parts);
        forEachPart(parts, [&](size_t k) {
            decodeRange(objects_ * k / parts, objects_ * (k + 1) / parts, k, *arenas[k], escaped[k]);
        });
        size_t total = 0;
        for (const auto &part : escaped)
            total += part.size();
        escaped_.reserve(total);
        for (const auto &part : escaped)
            escaped_.insert(part.begin(), part.end());
    }

    void decodeRange(uint64_t begin, uint64_t end, size_t part, Arena &arena,
                     std::vector<std::pair<uint64_t, uint64_t>> &escaped)
    {
        std::vector<Container> &mine = containers_[part];
        for (uint64_t i = begin; i < end; ++i) {
            if (!canonical_.empty() && canonical_[size_t(i)] != i) {
                nodes_[i] = Node::uid(canonical_[size_t(i)]);
                kinds_[i] = kDuplicate;
                continue;
            }
            uint64_t off = 0;
            if (!offsetOf(i, off, nullptr)) {
                kinds_[i] = kBadLeaf;
                continue;
            }
            const unsigned type = b_[off] >> 4;
            if (type == 0xA || type == 0xD) {
                nodes_[i] = Node::uid((uint64_t(part) << kPartShift) | mine.size());
                mine.emplace_back();
                kinds_[i] = kContainer;
                continue;
            }
            uint64_t bytes = 0, stringEnd = 0;
            if (stringSpan(i, off, bytes, stringEnd) && stringEnd > roomEnd(i)) {
                kinds_[i] = kDeferred;
                continue;
            }
            kinds_[i] = classify(i, decodeLeaf(i, off, nodes_[i], arena, nullptr), escaped);
        }
    }

    // A decoded leaf's kind; a string's escaped length is worked out here,
    // once for all the references to it.
    Kind classify(uint64_t i, bool decoded, std::vector<std::pair<uint64_t, uint64_t>> &escaped) const
    {
        if (!decoded)
            return kBadLeaf;
        if (nodes_[i].type != Type::String)
            return kLeaf;
        const size_t length = escapedLength(nodes_[i].text());
        if (length == nodes_[i].size)
            return kLeaf;
        escaped.emplace_back(i, length);
        return kEscapedLeaf;
    }

    bool offsetOf(uint64_t object, uint64_t &off, std::string *why) const
    {
        off = readBE(b_ + tableOffset_ + object * offsetSize_, offsetSize_);
        if (off < kHeaderSize || off >= objectsEnd_)
            return refuse(why, object, [&] { return "offset " + std::to_string(off) + " out of range"; });
        return true;
    }

    // Whether n bytes from off lie inside the object area.
    bool fits(uint64_t off, uint64_t n) const { return off <= objectsEnd_ && n <= objectsEnd_ - off; }

    static bool pastTheEnd(std::string *why, uint64_t object)
    {
        return refuse(why, object, [] { return "extends past the end of the object data"; });
    }

    // Reads the length that follows a marker whose low nibble is 0xF, or
    // takes the nibble; off moves past the marker and length.
    bool length(uint64_t object, unsigned info, uint64_t &off, uint64_t &value, std::string *why) const
    {
        off += 1;
        if (info != 0xF) {
            value = info;
            return true;
        }
        if (!fits(off, 1))
            return pastTheEnd(why, object);
        const unsigned marker = b_[off];
        if ((marker >> 4) != 0x1 || (marker & 0xF) > 3)
            return refuse(why, object, [&] { return "malformed length (marker " + hex(marker) + ")"; });
        const size_t n = size_t(1) << (marker & 0xF);
        if (!fits(off + 1, n))
            return pastTheEnd(why, object);
        value = readBE(b_ + off + 1, n);
        if (n == 8 && value > uint64_t(INT64_MAX))
            return refuse(why, object, [] { return "negative length"; });
        off += 1 + n;
        return true;
    }

    // Decodes an object that holds no references.
    bool decodeLeaf(uint64_t index, uint64_t off, Node &out, Arena &arena, std::string *why) const
    {
        const unsigned marker = b_[off];
        const unsigned info = marker & 0xF;
        auto unsupported = [&](const char *what) {
            return refuse(why, index, [&] { return std::string(what) + " (marker " + hex(marker) + ")"; });
        };
        switch (marker >> 4) {
        case 0x0:
            if (marker != 0x08 && marker != 0x09)
                return refuse(why, index, [&] { return "unsupported object type " + hex(marker); });
            out = Node::boolean(marker == 0x09);
            return true;
        case 0x1: {
            if (info > 4)
                return unsupported("integer of unsupported size");
            const size_t n = size_t(1) << info;
            if (!fits(off + 1, n))
                return pastTheEnd(why, index);
            const unsigned char *p = b_ + off + 1;
            if (n <= 8) {
                out = Node::integer(int64_t(readBE(p, n)));
                return true;
            }
            // 16 bytes, signed: the model holds INT64_MIN ... UINT64_MAX.
            const uint64_t hi = readBE(p, 8), lo = readBE(p + 8, 8);
            if (hi == 0)
                out = Node::unsignedInteger(lo);
            else if (hi == UINT64_MAX && lo > uint64_t(INT64_MAX))
                out = Node::integer(int64_t(lo));
            else
                return refuse(why, index, [] { return "integer out of range"; });
            return true;
        }
        case 0x2: {
            if (info != 2 && info != 3)
                return unsupported("real of unsupported size");
            const size_t n = info == 2 ? 4 : 8;
            if (!fits(off + 1, n))
                return pastTheEnd(why, index);
            const uint64_t bits = readBE(b_ + off + 1, n);
            if (n == 4) {
                float f;
                const uint32_t narrow = uint32_t(bits);
                std::memcpy(&f, &narrow, 4);
                out = Node::real(double(f));
            } else {
                double d;
                std::memcpy(&d, &bits, 8);
                out = Node::real(d);
            }
            return true;
        }
        case 0x3: {
            if (marker != 0x33)
                return unsupported("date of unsupported size");
            if (!fits(off + 1, 8))
                return pastTheEnd(why, index);
            const uint64_t bits = readBE(b_ + off + 1, 8);
            double d;
            std::memcpy(&d, &bits, 8);
            // A date the XML form cannot hold would not survive a round trip.
            if (!isWritableDate(d))
                return refuse(why, index, [] { return "date out of range (years 1 to 9999)"; });
            out = Node::date(d);
            return true;
        }
        case 0x4: {
            uint64_t n = 0;
            if (!length(index, info, off, n, why))
                return false;
            if (!fits(off, n))
                return pastTheEnd(why, index);
            if (n > UINT32_MAX)
                return refuse(why, index, [] { return "data too long"; });
            out = Node::bytesOf(Type::Data, reinterpret_cast<const char *>(b_ + off), uint32_t(n));
            return true;
        }
        case 0x5: {
            uint64_t n = 0;
            if (!length(index, info, off, n, why))
                return false;
            if (!fits(off, n))
                return pastTheEnd(why, index);
            std::string_view s(reinterpret_cast<const char *>(b_ + off), size_t(n));
            if (!isAscii(s))
                return refuse(why, index, [] { return "non-ASCII byte in an ASCII string"; });
            if (n > UINT32_MAX)
                return refuse(why, index, [] { return "string too long"; });
            out = Node::bytesOf(Type::String, s.data(), uint32_t(n));
            return true;
        }
        case 0x6: {
            uint64_t units = 0;
            if (!length(index, info, off, units, why))
                return false;
            if (units > (objectsEnd_ - off) / 2)
                return pastTheEnd(why, index);
            char *text = arena.allocateBytes(size_t(units) * 3);
            const ptrdiff_t n = utf16BEToUtf8(b_ + off, size_t(units), text);
            if (n < 0)
                return refuse(why, index, [] { return "invalid UTF-16 (unpaired surrogate)"; });
            if (uint64_t(n) > UINT32_MAX)
                return refuse(why, index, [] { return "string too long"; });
            out = Node::bytesOf(Type::String, text, uint32_t(n));
            return true;
        }
        case 0x8: {
            const size_t n = info + 1;
            if (!fits(off + 1, n))
                return pastTheEnd(why, index);
            const unsigned char *p = b_ + off + 1;
            for (size_t k = 0; k + 8 < n; ++k)
                if (p[k] != 0)
                    return refuse(why, index, [] { return "UID out of range"; });
            out = Node::uid(readBE(p + (n > 8 ? n - 8 : 0), n > 8 ? 8 : n));
            return true;
        }
        default:
            return refuse(why, index, [&] { return "unsupported object type " + hex(marker); });
        }
    }

    // --- second pass ---------------------------------------------------------

    // One walk of the second pass: where its containers' entries go, and,
    // for a parallel part, the containers it has claimed and not finished.
    struct Walk {
        Arena &arena;
        std::vector<Container *> *claimed;
        // Beside claimed: the entries each claimed container charged.
        std::vector<uint64_t> *charged = nullptr;
    };

    [[noreturn]] static void tooLarge()
    {
        fail("its XML text would be far larger than the file (more than 64 times its size plus 16 MiB)");
    }

    Container &at(const Node &placeholder)
    {
        return containers_[size_t(placeholder.u >> kPartShift)][size_t(placeholder.u & ((uint64_t(1) << kPartShift) - 1))];
    }

    static std::atomic_ref<uint8_t> stateOf(Container &c) { return std::atomic_ref<uint8_t>(c.state); }

    [[noreturn]] void failLeaf(uint64_t index, Arena &arena) const
    {
        std::string why;
        uint64_t off = 0;
        Node ignored;
        if (offsetOf(index, off, &why))
            decodeLeaf(index, off, ignored, arena, &why);
        fail(why);
    }

    uint64_t reference(uint64_t object, uint64_t at) const
    {
        const uint64_t r = readBE(b_ + at, refSize_);
        if (r >= objects_)
            failAt(object, "reference " + std::to_string(r) + " out of range");
        return r;
    }

    // What a decoded leaf's text takes.
    TextSize leafText(uint64_t index, Kind kind) const
    {
        const Node &n = nodes_[index];
        return leafTextSize(n, n.type != Type::String ? 0 : kind == kLeaf ? n.size : escaped_.at(index));
    }

    // A string the first pass left because it overlaps another object.
    // Each one reached appears in the text at least once, so its bytes
    // count against the text's bound before they are decoded.
    void decodeDeferred(uint64_t index, Arena &arena)
    {
        uint64_t off = 0, bytes = 0, end = 0;
        if (offsetOf(index, off, nullptr) && stringSpan(index, off, bytes, end)) {
            deferredBytes_ = TextSize::add(deferredBytes_, bytes);
            if (deferredBytes_ > limit_)
                tooLarge();
        }
        std::vector<std::pair<uint64_t, uint64_t>> escaped;
        kinds_[index] = classify(index, offsetOf(index, off, nullptr) && decodeLeaf(index, off, nodes_[index], arena, nullptr),
                                 escaped);
        escaped_.insert(escaped.begin(), escaped.end());
    }

    Node resolve(uint64_t index, unsigned depth, TextSize &text, uint16_t &height, Walk &walk)
    {
        switch (kinds_[index]) {
        case kDuplicate:
            return resolve(nodes_[index].u, depth, text, height, walk);
        case kDeferred:
            // Decoding changes what the parts share: the walk from the top does it.
            if (walk.claimed != nullptr)
                throw Conflict();
            decodeDeferred(index, walk.arena);
            return resolve(index, depth, text, height, walk);
        case kLeaf:
        case kEscapedLeaf:
            text = leafText(index, kinds_[index]);
            height = 0;
            return nodes_[index];
        case kBadLeaf:
            failLeaf(index, walk.arena);
        case kContainer:
            break;
        }
        Container &c = at(nodes_[index]);
        uint8_t state = stateOf(c).load(std::memory_order_acquire);
        if (state == 2) {
            if (depth + c.height > kMaxDepth)
                fail("nesting deeper than " + std::to_string(kMaxDepth) + " levels");
        } else {
            if (state == 1) {
                if (walk.claimed != nullptr)
                    throw Conflict();
                failAt(index, "a reference loops back to an object that contains it");
            }
            if (walk.claimed != nullptr) {
                // Several parts may reach a shared container: one reads it.
                if (!stateOf(c).compare_exchange_strong(state, 1, std::memory_order_acq_rel))
                    throw Conflict();
                walk.claimed->push_back(&c);
                walk.charged->push_back(0);
            } else {
                c.state = 1;
            }
            TextSize t;
            uint16_t h = 0;
            const Node n = container(index, depth, t, h, walk);
            c.node = n;
            c.text = t;
            c.height = h;
            if (walk.claimed != nullptr) {
                walk.claimed->pop_back();
                walk.charged->pop_back();
                stateOf(c).store(2, std::memory_order_release);
            } else {
                c.state = 2;
            }
        }
        text = c.text;
        height = c.height;
        return c.node;
    }

    // Reads a container's header: where its references begin and how many
    // entries it has. False, with why, when the header does not read.
    bool header(uint64_t index, uint64_t &at, uint64_t &entries, bool &dict, std::string *why) const
    {
        uint64_t off = 0;
        if (!offsetOf(index, off, why))
            return false;
        const unsigned marker = b_[off];
        dict = (marker >> 4) == 0xD;
        if (!length(index, marker & 0xF, off, entries, why))
            return false;
        if (entries > (objectsEnd_ - off) / refSize_ / (dict ? 2 : 1))
            return pastTheEnd(why, index);
        at = off;
        return true;
    }

    // Where a container's references lie and how many there are (both
    // lists of a dictionary), when its header reads cleanly.
    bool referencesOf(uint64_t index, uint64_t &at, uint64_t &count) const
    {
        uint64_t entries = 0;
        bool dict = false;
        if (kinds_[index] != kContainer || !header(index, at, entries, dict, nullptr))
            return false;
        count = entries * (dict ? 2 : 1);
        return true;
    }

    // Reads, on several threads, the containers held by the largest
    // container near the top, where a large list keeps its records, so that
    // the walk from the top finds them read. A part that fails, or meets a
    // container another part is reading, gives up what it has not finished
    // and leaves it to that walk, which so reports every error exactly as
    // it would alone.
    void resolveInParallel(uint64_t top)
    {
        if (objects_ < split_.objects)
            return;
        uint64_t at = 0, count = 0, childAt = 0, childCount = 0;
        unsigned depth = 0;
        if (!referencesOf(top, at, count))
            return;
        if (count < split_.entries) {
            // The top holds few entries: look for a large one among them.
            const uint64_t topAt = at, topCount = count;
            count = 0;
            for (uint64_t k = 0; k < topCount; ++k) {
                const uint64_t r = readBE(b_ + topAt + k * refSize_, refSize_);
                if (r < objects_ && referencesOf(r, childAt, childCount) && childCount > count) {
                    count = childCount;
                    at = childAt;
                    depth = 1;
                }
            }
        }
        const size_t parts = std::min<uint64_t>(threads(), count / std::max<uint64_t>(split_.entriesPerPart, 1) + 1);
        if (count < split_.entries || parts < 2)
            return;
        std::vector<std::shared_ptr<Arena>> arenas(parts);
        for (auto &arena : arenas) {
            arena = std::make_shared<Arena>();
            doc_.keep(arena);
        }
        forEachPart(parts, [&](size_t k) {
            std::vector<Container *> claimed;
            std::vector<uint64_t> charged;
            // Claims nest no deeper than the depth limit: no growth later.
            // Out of memory, the whole read fails and the claims do not matter.
            claimed.reserve(kMaxDepth + 8);
            charged.reserve(kMaxDepth + 8);
            Walk walk{*arenas[k], &claimed, &charged};
            try {
                for (uint64_t j = count * k / parts; j < count * (k + 1) / parts; ++j) {
                    const uint64_t r = readBE(b_ + at + j * refSize_, refSize_);
                    if (r >= objects_ || kinds_[r] != kContainer)
                        continue;
                    TextSize text;
                    uint16_t height = 0;
                    resolve(r, depth + 1, text, height, walk);
                }
            } catch (const Failure &) {
                // The walk from the top takes over, and reports it.
            } catch (const Conflict &) {
                // The walk from the top takes over.
            }
            // The walk from the top builds these again, and charges them then.
            for (Container *c : claimed)
                stateOf(*c).store(0, std::memory_order_release);
            for (uint64_t n : charged)
                entries_.fetch_sub(n, std::memory_order_relaxed);
        });
    }

    Node container(uint64_t index, unsigned depth, TextSize &text, uint16_t &height, Walk &walk)
    {
        std::string why;
        uint64_t off = 0, count = 0;
        bool dict = false;
        if (!header(index, off, count, dict, &why))
            fail(why);
        const uint64_t refs = dict ? 2 : 1;
        if (count > UINT32_MAX)
            failAt(index, "too many entries");
        if (depth >= kMaxDepth)
            fail("nesting deeper than " + std::to_string(kMaxDepth) + " levels");
        // Every entry built is written at least once, in eight bytes or
        // more: entries beyond an eighth of the bound make too large a text,
        // however the containers share them.
        const uint64_t entries = count * refs;
        if (entries_.fetch_add(entries, std::memory_order_relaxed) + entries > limit_ / 8)
            tooLarge();
        if (walk.charged != nullptr)
            walk.charged->back() = entries;
        Node *items = walk.arena.allocateNodes(size_t(entries));
        text = count == 0 ? leafTextSize(Node::container(dict ? Type::Dict : Type::Array, nullptr, 0))
                          : containerTextSize(dict ? Type::Dict : Type::Array);
        height = 1;
        // Children lie anywhere in the file: ask for them at once so the
        // cache misses overlap.
        for (uint64_t k = 0; k < count * refs; ++k) {
            const uint64_t r = readBE(b_ + off + k * refSize_, refSize_);
            if (r < objects_)
                __builtin_prefetch(&nodes_[size_t(r)]);
        }
        for (uint64_t k = 0; k < count * refs; ++k) {
            // Dictionaries list all keys, then all values; nodes alternate.
            const uint64_t slot = dict ? (k % 2 == 0 ? k / 2 : count + k / 2) : k;
            const uint64_t child = reference(index, off + slot * refSize_);
            TextSize childText;
            uint16_t childHeight = 0;
            const bool key = dict && k % 2 == 0;
            const Kind kind = kinds_[child];
            if (kind == kLeaf || kind == kEscapedLeaf) {
                // Most children: no call, no copy through the stack.
                items[k] = nodes_[child];
                const Node &n = items[k];
                if (key)
                    childText = keyTextSize(n.type != Type::String ? 0 : kind == kLeaf ? n.size : escaped_.at(child));
                else
                    childText = leafText(child, kind);
            } else {
                items[k] = resolve(child, depth + 1, childText, childHeight, walk);
            }
            if (key && items[k].type != Type::String)
                failAt(index, "a dictionary key is not a string");
            // Keys lie at the dictionary's own depth plus one, like values.
            text.addChild(childText);
            if (childHeight + 1u > height)
                height = uint16_t(childHeight + 1);
            // Checked as the text grows: a container of many references to
            // one large value stops as soon as its text is too large.
            if (text.at(depth) > limit_)
                tooLarge();
        }
        if (!dict)
            return Node::container(Type::Array, items, uint32_t(count));
        checkKeys(index, items, count);
        if (count == 1 && items[0].text() == kUidKey && items[1].type == Type::Integer &&
            (items[1].isUnsigned || items[1].i >= 0))
            return Node::uid(items[1].u);
        return Node::container(Type::Dict, items, uint32_t(count));
    }

    static void checkKeys(uint64_t index, const Node *kv, uint64_t pairs)
    {
        // Keeping either of two equal keys would lose data.
        size_t dup = findDuplicateKey(kv, size_t(pairs));
        if (dup != SIZE_MAX)
            failAt(index, "duplicate key " + quotedExcerpt(kv[2 * dup].text()));
    }

    const unsigned char *b_;
    size_t size_;
    Document &doc_;
    const BinarySplit split_;
    unsigned offsetSize_ = 0, refSize_ = 0;
    uint64_t objects_ = 0, tableOffset_ = 0, objectsEnd_ = 0;
    uint64_t limit_ = 0;
    struct FreeNodes {
        void operator()(Node *p) const { ::operator delete[](p); }
    };
    std::unique_ptr<Node[], FreeNodes> nodes_;   // leaves as decoded; containers point at their record
    std::unique_ptr<Kind[]> kinds_;
    std::vector<std::vector<Container>> containers_;   // per part of the first pass
    // Escaped lengths of the kEscapedLeaf strings, by object.
    std::unordered_map<uint64_t, uint64_t> escaped_;
    // Only for a table whose offsets do not rise: the first object of each
    // offset, and where the next offset begins.
    std::vector<uint64_t> canonical_, nextOffset_;
    std::atomic<uint64_t> entries_{0};   // container entries built
    uint64_t deferredBytes_ = 0;         // of strings decoded on reach
};

}  // namespace

bool readBinary(std::string_view bytes, Document &doc, std::string &error, const BinarySplit &split)
{
    return BinaryReader(bytes, doc, split).run(error);
}

}  // namespace kestrune
