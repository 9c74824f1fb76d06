#include "xml_writer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

#include "base64.h"
#include "dates.h"
#include "ordered_pieces.h"
#include "parallel.h"

namespace kestrune {

namespace {

constexpr std::string_view kHeader =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
    "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
    "<plist version=\"1.0\">\n";
constexpr std::string_view kFooter = "</plist>\n";

constexpr size_t kMaxOutput = INT32_MAX;

// Bytes that a string cannot carry as they are: markup characters, and
// control characters that an XML parser would reject or (CR) rewrite. 0xEF
// starts U+FFFE and U+FFFF, which XML does not allow either; it is checked
// further when met.
constexpr std::array<bool, 256> makeSpecialTable()
{
    std::array<bool, 256> t{};
    for (int c = 0; c < 0x20; ++c)
        t[c] = c != '\t' && c != '\n';
    t['<'] = t['>'] = t['&'] = true;
    t[0xEF] = true;
    return t;
}

constexpr auto kSpecial = makeSpecialTable();

// True when none of the eight bytes in w needs attention: none is below
// 0x20, none is '<', '>', '&' or 0xEF.
[[gnu::always_inline]] inline bool plainWord(uint64_t w)
{
    constexpr uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
    auto hasZero = [](uint64_t x) { return (x - ones) & ~x & highs; };
    const uint64_t below20 = (w - 0x20 * ones) & ~w & highs;
    return (below20 | hasZero(w ^ ('<' * ones)) | hasZero(w ^ ('>' * ones)) | hasZero(w ^ ('&' * ones)) |
            hasZero(w ^ (0xEF * ones))) == 0;
}

// Whether the bytes at p, of which end - p remain, are U+FFFE or U+FFFF.
bool isNonCharacter(const unsigned char *p, const unsigned char *end)
{
    return end - p >= 3 && p[0] == 0xEF && p[1] == 0xBF && (p[2] == 0xBE || p[2] == 0xBF);
}

// Counts the bytes a writer would produce, for sizing the parts that are
// written in parallel. Its ensure() hands out scratch space: every caller
// asks for at most a line of base64.
class CountingSink {
public:
    size_t size() const { return n_; }
    char *ensure(size_t) { return scratch_; }
    void advance(size_t k) { n_ += k; }
    void append(const char *, size_t k) { n_ += k; }
    void append(std::string_view s) { n_ += s.size(); }
    void push(char) { ++n_; }
    void fill(char, size_t k) { n_ += k; }

private:
    size_t n_ = 0;
    char scratch_[128];
};

// Writes into memory sized beforehand by a CountingSink.
class RawSink {
public:
    explicit RawSink(char *at) : begin_(at), p_(at) {}
    size_t size() const { return size_t(p_ - begin_); }
    char *ensure(size_t) { return p_; }
    void advance(size_t k) { p_ += k; }
    void append(const char *q, size_t k)
    {
        if (k != 0)
            std::memcpy(p_, q, k);
        p_ += k;
    }
    void append(std::string_view s) { append(s.data(), s.size()); }
    void push(char c) { *p_++ = c; }
    void fill(char c, size_t k)
    {
        std::memset(p_, c, k);
        p_ += k;
    }

private:
    char *begin_, *p_;
};

// Delivers text to a PieceSink through a buffer small enough to stay in the
// core's cache, each piece at its place in the whole text. size() is that
// place, so limits apply to the whole text.
class StreamSink {
public:
    StreamSink(PieceSink &to, uint64_t at) : to_(to), buffer_(new char[kCapacity]), at_(at) {}
    StreamSink(const StreamSink &) = delete;
    StreamSink &operator=(const StreamSink &) = delete;

    size_t size() const { return size_t(at_ + used_); }
    char *ensure(size_t n)
    {
        if (kCapacity - used_ < n)
            flush();
        return buffer_.get() + used_;
    }
    void advance(size_t k) { used_ += k; }
    void append(const char *q, size_t k)
    {
        if (k > kCapacity - used_) {
            flush();
            if (k >= kCapacity) {
                deliver(q, k);
                return;
            }
        }
        if (k != 0)
            std::memcpy(buffer_.get() + used_, q, k);
        used_ += k;
    }
    void append(std::string_view s) { append(s.data(), s.size()); }
    void push(char c)
    {
        *ensure(1) = c;
        ++used_;
    }
    void fill(char c, size_t k)
    {
        while (k > 0) {
            size_t m = std::min(k, kCapacity / 2);
            std::memset(ensure(m), c, m);
            used_ += m;
            k -= m;
        }
    }

    // Leaves the next n bytes to other writers.
    void skip(size_t n)
    {
        flush();
        at_ += n;
    }
    PieceSink &target() { return to_; }
    bool flush()
    {
        deliver(buffer_.get(), used_);
        used_ = 0;
        return ok_;
    }
    bool ok() const { return ok_; }

private:
    static constexpr size_t kCapacity = 256 * 1024;

    void deliver(const char *q, size_t k)
    {
        // After a refusal the rest is only counted: the text is lost anyway.
        if (k != 0 && ok_)
            ok_ = to_.put(q, k, at_);
        at_ += k;
    }

    PieceSink &to_;
    std::unique_ptr<char[]> buffer_;
    uint64_t at_;
    size_t used_ = 0;
    bool ok_ = true;
};

// Below this many entries a container is written by one thread.
constexpr size_t kParallelEntries = 4096;

template <typename Sink>
class XmlWriter {
public:
    explicit XmlWriter(Sink &out, const Node *split = nullptr) : out_(out), split_(split) {}

    bool document(const Node &root)
    {
        out_.append(kHeader);
        if (!value(root, 0))
            return false;
        out_.append(kFooter);
        return out_.size() <= kMaxOutput;
    }

private:
    void indent(unsigned depth) { out_.fill('\t', depth); }

    void text(std::string_view s)
    {
        const auto *p = reinterpret_cast<const unsigned char *>(s.data());
        const auto *end = p + s.size();
        const auto *run = p;
        while (p < end) {
            if (end - p >= 8) {
                uint64_t w;
                std::memcpy(&w, p, 8);
                if (plainWord(w)) {
                    p += 8;
                    continue;
                }
            }
            if (!kSpecial[*p]) {
                ++p;
                continue;
            }
            unsigned char c = *p;
            if (c == 0xEF && !isNonCharacter(p, end)) {
                ++p;
                continue;
            }
            out_.append(reinterpret_cast<const char *>(run), size_t(p - run));
            switch (c) {
            case '<': out_.append("&lt;"); break;
            case '>': out_.append("&gt;"); break;
            case '&': out_.append("&amp;"); break;
            case 0xEF:
                out_.append(p[2] == 0xBE ? "&#xFFFE;" : "&#xFFFF;");
                p += 2;
                break;
            default: {
                char ref[8];
                auto r = std::to_chars(ref, ref + sizeof ref, int(c));
                out_.append("&#");
                out_.append(ref, size_t(r.ptr - ref));
                out_.push(';');
            }
            }
            run = ++p;
        }
        out_.append(reinterpret_cast<const char *>(run), size_t(end - run));
    }

    template <typename T>
    void number(T v)
    {
        char *o = out_.ensure(32);
        auto r = std::to_chars(o, o + 32, v);
        out_.advance(size_t(r.ptr - o));
    }

    void integer(const Node &n)
    {
        if (n.isUnsigned)
            number(n.u);
        else
            number(n.i);
    }

    void real(double d)
    {
        if (std::isnan(d))
            out_.append("nan");
        else if (std::isinf(d))
            out_.append(d < 0 ? "-inf" : "inf");
        else
            number(d);  // shortest text that reads back to the same double
    }

    void data(const Node &n, unsigned depth)
    {
        out_.append("<data>\n");
        // Lines stay within 76 columns, a tab counting 8, as long as the
        // indentation leaves room for one group of four characters; deeper
        // than that, lines hold one group.
        long room = 76 - 8 * long(depth);
        size_t perLine = room >= 4 ? size_t(room) / 4 * 4 : 4;
        size_t bytesPerLine = perLine / 4 * 3;
        const auto *p = reinterpret_cast<const unsigned char *>(n.bytes);
        for (size_t left = n.size; left > 0;) {
            size_t take = left < bytesPerLine ? left : bytesPerLine;
            indent(depth);
            size_t chars = base64Length(take);
            base64Encode(p, take, out_.ensure(chars));
            out_.advance(chars);
            out_.push('\n');
            p += take;
            left -= take;
        }
        indent(depth);
        out_.append("</data>\n");
    }

    // A binary list's strings lie wherever its writer put them; asking for
    // all of a container's strings at once overlaps their cache misses.
    static void prefetchChildren(const Node &n)
    {
        const size_t entries = n.type == Type::Dict ? 2 * size_t(n.size) : n.size;
        for (size_t k = 0; k < entries; ++k) {
            const Node &c = n.items[k];
            if ((c.type == Type::String || c.type == Type::Data) && c.size != 0)
                __builtin_prefetch(c.bytes);
        }
    }

    bool value(const Node &n, unsigned depth)
    {
        if (out_.size() > kMaxOutput)
            return false;
        indent(depth);
        switch (n.type) {
        case Type::String:
            out_.append("<string>");
            text(n.text());
            out_.append("</string>\n");
            break;
        case Type::Integer:
            out_.append("<integer>");
            integer(n);
            out_.append("</integer>\n");
            break;
        case Type::Real:
            out_.append("<real>");
            real(n.d);
            out_.append("</real>\n");
            break;
        case Type::Boolean:
            out_.append(n.i ? "<true/>\n" : "<false/>\n");
            break;
        case Type::Date: {
            if (!isWritableDate(n.d))
                return false;
            out_.append("<date>");
            formatDate(n.d, out_.ensure(20));
            out_.advance(20);
            out_.append("</date>\n");
            break;
        }
        case Type::Data:
            data(n, depth);
            break;
        case Type::Uid:
            out_.append("<dict>\n");
            indent(depth + 1);
            out_.append("<key>");
            out_.append(kUidKey);
            out_.append("</key>\n");
            indent(depth + 1);
            out_.append("<integer>");
            number(n.u);
            out_.append("</integer>\n");
            indent(depth);
            out_.append("</dict>\n");
            break;
        case Type::Array:
            if (n.size == 0) {
                out_.append("<array/>\n");
                break;
            }
            out_.append("<array>\n");
            if (!contents(n, depth + 1))
                return false;
            indent(depth);
            out_.append("</array>\n");
            break;
        case Type::Dict:
            if (n.size == 0) {
                out_.append("<dict/>\n");
                break;
            }
            out_.append("<dict>\n");
            if (!contents(n, depth + 1))
                return false;
            indent(depth);
            out_.append("</dict>\n");
            break;
        }
        return true;
    }

public:
    // Entries [begin, end) of a container, at the given depth: items of an
    // array, key and value pairs of a dictionary.
    bool entries(const Node &n, size_t begin, size_t end, unsigned depth)
    {
        for (size_t k = begin; k < end; ++k) {
            if (n.type == Type::Dict) {
                indent(depth);
                out_.append("<key>");
                text(n.items[2 * k].text());
                out_.append("</key>\n");
                if (!value(n.items[2 * k + 1], depth))
                    return false;
            } else if (!value(n.items[k], depth)) {
                return false;
            }
        }
        return true;
    }

private:
    bool contents(const Node &n, unsigned depth);

    Sink &out_;
    const Node *split_;
};

// Writes a large container's entries with several threads. Into memory,
// each part is first measured, then written straight into its place in the
// output, so the text is the same as one thread's, without a copy. To a
// stream, each part is written once, into chunks that one writer hands on
// in order as they come.
template <typename Sink>
bool writeEntriesInParallel(const Node &n, unsigned depth, Sink &out)
{
    const size_t count = n.size;
    const size_t parts = std::min<size_t>(workerCount(), count / 1024 + 1);
    std::vector<size_t> bounds(parts + 1);
    for (size_t k = 0; k <= parts; ++k)
        bounds[k] = count * k / parts;
    std::vector<char> ok(parts, 0);
    if constexpr (std::is_same_v<Sink, Buffer>) {
        std::vector<size_t> sizes(parts, 0);
        forEachPart(parts, [&](size_t k) {
            CountingSink counter;
            ok[k] = XmlWriter<CountingSink>(counter).entries(n, bounds[k], bounds[k + 1], depth);
            sizes[k] = counter.size();
        });
        size_t total = 0;
        for (size_t k = 0; k < parts; ++k) {
            if (!ok[k])
                return false;
            total += sizes[k];
        }
        if (total > kMaxOutput || out.size() + total > kMaxOutput)
            return false;
        std::vector<size_t> offsets(parts, 0);
        for (size_t k = 1; k < parts; ++k)
            offsets[k] = offsets[k - 1] + sizes[k - 1];
        char *base = out.ensure(total);
        forEachPart(parts, [&](size_t k) {
            RawSink sink(base + offsets[k]);
            XmlWriter<RawSink>(sink).entries(n, bounds[k], bounds[k + 1], depth);
        });
        out.advance(total);
        return true;
    } else {
        if (!out.flush())
            return false;
        OrderedPieces pieces(out.target(), out.size(), parts, kMaxOutput);
        forEachPart(parts, [&](size_t k) {
            PartSink sink(pieces, k);
            ok[k] = XmlWriter<PartSink>(sink).entries(n, bounds[k], bounds[k + 1], depth);
            sink.finish();
        });
        out.skip(pieces.length());
        return pieces.ok() && !pieces.tooLarge() &&
               std::all_of(ok.begin(), ok.end(), [](char v) { return v != 0; });
    }
}

template <typename Sink>
bool XmlWriter<Sink>::contents(const Node &n, unsigned depth)
{
    if constexpr (std::is_same_v<Sink, Buffer> || std::is_same_v<Sink, StreamSink>) {
        if (&n == split_)
            return writeEntriesInParallel(n, depth, out_);
    }
    prefetchChildren(n);
    return entries(n, 0, n.size, depth);
}

// The container worth splitting: the largest one near the top, where a
// large list keeps its records.
const Node *splitPoint(const Node &root)
{
    const Node *best = nullptr;
    auto consider = [&](const Node &n) {
        if ((n.type == Type::Array || n.type == Type::Dict) && n.size >= kParallelEntries &&
            (best == nullptr || n.size > best->size))
            best = &n;
    };
    consider(root);
    if (root.type == Type::Array || root.type == Type::Dict) {
        const size_t step = root.type == Type::Dict ? 2 : 1;
        const size_t entries = step * size_t(root.size);
        for (size_t k = step - 1; k < entries; k += step)
            consider(root.items[k]);
    }
    return best;
}

}  // namespace

size_t escapedLength(std::string_view s)
{
    const auto *p = reinterpret_cast<const unsigned char *>(s.data());
    const auto *end = p + s.size();
    size_t length = s.size();
    while (p < end) {
        if (end - p >= 8) {
            uint64_t w;
            std::memcpy(&w, p, 8);
            if (plainWord(w)) {
                p += 8;
                continue;
            }
        }
        const unsigned char c = *p++;
        if (!kSpecial[c])
            continue;
        if (c == '<' || c == '>')
            length += 3;  // &lt; &gt;
        else if (c == '&')
            length += 4;  // &amp;
        else if (c == 0xEF) {
            if (isNonCharacter(p - 1, end)) {
                length += 5;  // three bytes become &#xFFFE;
                p += 2;
            }
        } else {
            length += c < 10 ? 3 : 4;  // &#N; or &#NN;
        }
    }
    return length;
}

size_t xmlDocumentOverhead()
{
    return kHeader.size() + kFooter.size();
}

bool writeXml(const Node &root, Buffer &out)
{
    return XmlWriter<Buffer>(out, splitPoint(root)).document(root);
}

bool writeXml(const Node &root, PieceSink &sink, size_t &length)
{
    StreamSink out(sink, 0);
    const bool done = XmlWriter<StreamSink>(out, splitPoint(root)).document(root);
    const bool delivered = out.flush();
    length = out.size();
    return done && delivered;
}

}  // namespace kestrune
