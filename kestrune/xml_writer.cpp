#include "xml_writer.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "base64.h"
#include "dates.h"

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

class XmlWriter {
public:
    explicit XmlWriter(Buffer &out) : out_(out) {}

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

    // True when none of the eight bytes in w needs attention: none is below
    // 0x20, none is '<', '>', '&' or 0xEF.
    static bool plainWord(uint64_t w)
    {
        constexpr uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
        auto hasZero = [](uint64_t x) { return (x - ones) & ~x & highs; };
        const uint64_t below20 = (w - 0x20 * ones) & ~w & highs;
        return (below20 | hasZero(w ^ ('<' * ones)) | hasZero(w ^ ('>' * ones)) | hasZero(w ^ ('&' * ones)) |
                hasZero(w ^ (0xEF * ones))) == 0;
    }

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
            if (c == 0xEF && !(end - p >= 3 && p[1] == 0xBF && (p[2] == 0xBE || p[2] == 0xBF))) {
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
            prefetchChildren(n);
            for (uint32_t k = 0; k < n.size; ++k)
                if (!value(n.items[k], depth + 1))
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
            prefetchChildren(n);
            for (uint32_t k = 0; k < n.size; ++k) {
                indent(depth + 1);
                out_.append("<key>");
                text(n.items[2 * k].text());
                out_.append("</key>\n");
                if (!value(n.items[2 * k + 1], depth + 1))
                    return false;
            }
            indent(depth);
            out_.append("</dict>\n");
            break;
        }
        return true;
    }

    Buffer &out_;
};

}  // namespace

bool writeXml(const Node &root, Buffer &out)
{
    return XmlWriter(out).document(root);
}

}  // namespace kestrune
