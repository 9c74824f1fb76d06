/*
 * Parses JSON by recursive descent into nodes kept in the document's arena. parseDocument checks
 * the encoding, then value reads one value, going through members or elements for a container, and
 * these call value again for what is inside. Finished nodes wait on the stack values_; close
 * copies a container's children from it to the arena and puts one node in their place, so a call
 * of value leaves one node more than it found. keyAt_ holds the text positions of keys in objects
 * still open, for the message about a duplicate. A fault goes to fail, which does not return.
 */
#include "json_reader.h"

#include <charconv>
#include <cstring>
#include <vector>

#include "excerpt.h"
#include "text_position.h"
#include "text_reader_core.h"
#include "utf.h"
#include "xml_text_size.h"
#include "xml_writer.h"

namespace kestrune {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

class JsonReader : TextReaderCore {
public:
    JsonReader(std::string_view text, Document &doc) : TextReaderCore(text, doc) {}

    // The base class is inherited privately, so callers reach its run through this one, which
    // passes the parse as a callback.
    bool run(std::string &error)
    {
        return TextReaderCore::run("JSON", error, [this] { parseDocument(); });
    }

private:
    // At the end of the text there is no character to show, so that case must be told apart before
    // *p_ is read.
    [[noreturn]] void unexpected(const char *expected)
    {
        if (p_ == end_)
            fail(p_, std::string("unexpected end of the text: expected ") + expected);
        fail(p_, std::string("expected ") + expected + ", found " + shown(*p_));
    }

    void skipSpace()
    {
        while (p_ < end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r'))
            ++p_;
    }

    // The length is compared first, so that memcmp does not read past the end of the text.
    bool startsWith(std::string_view s) const
    {
        return size_t(end_ - p_) >= s.size() && std::memcmp(p_, s.data(), s.size()) == 0;
    }

    // --- strings -------------------------------------------------------------

    uint32_t hex4(const char *at)
    {
        // p_ stands at the first digit. The length is checked before the loop reads ahead, and p_
        // moves on when all four digits are good.
        if (end_ - p_ < 4)
            fail(at, "\\u needs four hex digits");
        uint32_t v = 0;
        for (int k = 0; k < 4; ++k) {
            int d = hexValue(p_[k]);
            if (d < 0)
                fail(at, "\\u needs four hex digits");
            v = v << 4 | uint32_t(d);
        }
        p_ += 4;
        return v;
    }

    // Decodes one escape onto scratch_. The caller has already stepped over the backslash, so p_ -
    // 1 is the place that messages name.
    void escape()
    {
        const char *at = p_ - 1;
        if (p_ == end_)
            fail(at, "the string is not closed");
        switch (*p_++) {
        case '"': scratch_ += '"'; return;
        case '\\': scratch_ += '\\'; return;
        case '/': scratch_ += '/'; return;
        case 'b': scratch_ += '\b'; return;
        case 'f': scratch_ += '\f'; return;
        case 'n': scratch_ += '\n'; return;
        case 'r': scratch_ += '\r'; return;
        case 't': scratch_ += '\t'; return;
        case 'u': break;
        default: fail(at, "unknown escape \\" + std::string(p_[-1] < 0x20 ? "?" : std::string(1, p_[-1])));
        }
        uint32_t unit = hex4(at);
        if (unit >= 0xDC00 && unit <= 0xDFFF)
            fail(at, "\\u escape of a lone low surrogate");
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            const char *second = p_;
            if (!startsWith("\\u"))
                fail(second, "\\u escape of a high surrogate without its low surrogate");
            p_ += 2;
            uint32_t low = hex4(second);
            if (low < 0xDC00 || low > 0xDFFF)
                fail(second, "\\u escape of a high surrogate without its low surrogate");
            unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        }
        char utf8[4];
        scratch_.append(utf8, encodeUtf8(unit, utf8));
    }

    // Reads the string whose opening quote is at p_. Without escapes the node points into the text
    // itself; otherwise the string is decoded in scratch_ and copied to the arena.
    Node string()
    {
        const char *open = p_++;
        const char *start = p_;
        // The cast matters where char is signed: bytes from 0x80 up would be negative there and
        // pass for control characters.
        while (p_ < end_ && *p_ != '"' && *p_ != '\\' && static_cast<unsigned char>(*p_) >= 0x20)
            ++p_;
        if (p_ < end_ && *p_ == '"') {
            Node n = Node::bytesOf(Type::String, start, uint32_t(p_ - start));
            ++p_;
            return n;
        }
        // The part already scanned starts the decoded copy, and the loop goes on from the
        // character that stopped the scan.
        scratch_.assign(start, size_t(p_ - start));
        while (p_ < end_ && *p_ != '"') {
            if (static_cast<unsigned char>(*p_) < 0x20)
                fail(p_, "a control character inside a string (write it as an escape)");
            if (*p_ == '\\') {
                ++p_;
                escape();
            } else {
                scratch_ += *p_++;
            }
        }
        if (p_ == end_)
            fail(open, "the string is not closed");
        ++p_;
        if (scratch_.size() > kMaxCount)
            fail(open, "string too long");
        // The next string with an escape overwrites scratch_, so the node must point to a copy of
        // its own.
        return Node::bytesOf(Type::String, doc_.arena.copyBytes(scratch_), uint32_t(scratch_.size()));
    }

    // --- numbers -------------------------------------------------------------

    Node number()
    {
        const char *start = p_;
        if (*p_ == '-')
            ++p_;
        if (p_ == end_ || !isDigit(*p_))
            fail(start, "a number needs a digit after '-'");
        // 0, -0 and 0.5 pass this test; 01 and -01 do not.
        if (*p_ == '0' && p_ + 1 < end_ && isDigit(p_[1]))
            fail(start, "a number with a leading zero");
        while (p_ < end_ && isDigit(*p_))
            ++p_;
        // A '.' or an exponent makes a real even of a whole value: 1e3 becomes the real 1000, not
        // an integer.
        bool integer = true;
        if (p_ < end_ && *p_ == '.') {
            integer = false;
            ++p_;
            if (p_ == end_ || !isDigit(*p_))
                fail(start, "a number needs a digit after '.'");
            while (p_ < end_ && isDigit(*p_))
                ++p_;
        }
        if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
            integer = false;
            ++p_;
            if (p_ < end_ && (*p_ == '+' || *p_ == '-'))
                ++p_;
            if (p_ == end_ || !isDigit(*p_))
                fail(start, "a number needs a digit in its exponent");
            while (p_ < end_ && isDigit(*p_))
                ++p_;
        }
        if (integer) {
            int64_t v = 0;
            if (std::from_chars(start, p_, v).ec == std::errc())
                return Node::integer(v);
            // Values from 2^63 to 2^64 - 1 do not fit int64_t but are still accepted:
            // 9223372036854775808 fails above and is read here as unsigned.
            uint64_t u = 0;
            if (*start != '-' && std::from_chars(start, p_, u).ec == std::errc())
                return Node::unsignedInteger(u);
            fail(start, "integer outside the 64-bit range");
        }
        double d = 0;
        auto r = std::from_chars(start, p_, d);
        // from_chars reports too large and too small with the same code and leaves d alone, so
        // tooSmall has to tell them apart. A number too small becomes a zero that keeps its sign.
        if (r.ec == std::errc::result_out_of_range) {
            if (!tooSmall(start, p_))
                fail(start, "number beyond the range of a double");
            d = *start == '-' ? -0.0 : 0.0;
        } else if (r.ec != std::errc() || r.ptr != p_) {
            fail(start, "malformed number");
        }
        return Node::real(d);
    }

    // Whether a number out of a double's range is so small rather than so
    // large: its decimal exponent, counted from its first non-zero digit,
    // is negative.
    static bool tooSmall(const char *p, const char *end)
    {
        if (*p == '-')
            ++p;
        // Tracks the size of the digits before the exponent is added: each further digit before
        // the point adds one, each leading zero after it takes one off. 12e400 gives 1 + 400 =
        // 401, too large; 0.05e-400 gives -1 - 400 = -401, too small.
        long long magnitude = 0;
        bool seenDigit = false, afterPoint = false;
        for (; p < end && *p != 'e' && *p != 'E'; ++p) {
            if (*p == '.') {
                afterPoint = true;
                continue;
            }
            if (!seenDigit && *p == '0') {
                if (afterPoint)
                    --magnitude;
                continue;
            }
            if (!seenDigit) {
                seenDigit = true;
                continue;
            }
            if (!afterPoint)
                ++magnitude;
        }
        long long exponent = 0;
        if (p < end) {
            ++p;
            bool negative = *p == '-';
            if (*p == '+' || *p == '-')
                ++p;
            // Stopping once 100000000 is reached keeps a long run of digits from overflowing
            // exponent, which can end no higher than 999999999.
            for (; p < end && exponent < 100000000; ++p)
                exponent = exponent * 10 + (*p - '0');
            if (negative)
                exponent = -exponent;
        }
        return magnitude + exponent < 0;
    }

    // --- values --------------------------------------------------------------

    void value(size_t depth)
    {
        skipSpace();
        if (p_ == end_)
            unexpected("a value");
        const char *at = p_;
        switch (*p_) {
        case '{':
        case '[': {
            // Bounds the recursion. Containers may stand at depths 0 to kMaxDepth - 1, while a
            // leaf may stand one level deeper.
            if (depth >= kMaxDepth)
                fail(at, "nesting deeper than " + std::to_string(kMaxDepth) + " levels");
            const bool object = *p_++ == '{';
            // The children are pushed from this index up, and close needs the mark to find where
            // they begin.
            size_t start = values_.size();
            if (object)
                members(depth);
            else
                elements(depth);
            close(object ? Type::Dict : Type::Array, start, depth, at);
            return;
        }
        case '"':
            pushLeaf(string(), depth, at);
            return;
        case 't':
        case 'f':
        case 'n':
            break;
        default:
            if (*p_ == '-' || isDigit(*p_)) {
                pushLeaf(number(), depth, at);
                return;
            }
            unexpected("a value");
        }
        // What follows the word is not looked at here: in truex the x is refused by the code that
        // reads on after the value.
        if (startsWith("true")) {
            p_ += 4;
            pushLeaf(Node::boolean(true), depth, at);
        } else if (startsWith("false")) {
            p_ += 5;
            pushLeaf(Node::boolean(false), depth, at);
        } else if (startsWith("null")) {
            fail(at, "null has no property-list form");
        } else {
            unexpected("a value");
        }
    }

    void pushLeaf(const Node &leaf, size_t depth, const char *at)
    {
        count(leafTextSize(leaf), depth, at);
        values_.push_back(leaf);
    }

    // Reads up to and including '}', pushing a key and then its value for each entry, so that
    // close finds the keys at the even places.
    void members(size_t depth)
    {
        skipSpace();
        if (p_ < end_ && *p_ == '}') {
            ++p_;
            return;
        }
        for (;;) {
            skipSpace();
            if (p_ == end_ || *p_ != '"')
                unexpected("a key (a string)");
            // Kept because string moves p_ past the key, while messages and the duplicate check
            // need its start.
            const char *at = p_;
            Node key = string();
            keyAt_.push_back(at);
            count(keyTextSize(escapedLength(key.text())), depth + 1, at);
            values_.push_back(key);
            skipSpace();
            if (p_ == end_ || *p_ != ':')
                unexpected("':' after the key");
            ++p_;
            value(depth + 1);
            skipSpace();
            if (p_ < end_ && *p_ == ',') {
                // After a comma the loop insists on another key, so {"a": 1,} is refused.
                ++p_;
                continue;
            }
            if (p_ < end_ && *p_ == '}') {
                ++p_;
                return;
            }
            unexpected("',' or '}' in the object");
        }
    }

    void elements(size_t depth)
    {
        skipSpace();
        // The empty array needs this test of its own, because value refuses a ']'. For the same
        // reason [1,] fails after its comma.
        if (p_ < end_ && *p_ == ']') {
            ++p_;
            return;
        }
        for (;;) {
            value(depth + 1);
            skipSpace();
            if (p_ < end_ && *p_ == ',') {
                ++p_;
                continue;
            }
            if (p_ < end_ && *p_ == ']') {
                ++p_;
                return;
            }
            unexpected("',' or ']' in the array");
        }
    }

    // Turns the nodes from start up into one container node; at is the opening bracket, where its
    // faults are reported.
    void close(Type type, size_t start, size_t depth, const char *at)
    {
        const size_t count = values_.size() - start;
        const size_t entries = type == Type::Dict ? count / 2 : count;
        if (entries > kMaxCount)
            fail(at, type == Type::Dict ? "object too long" : "array too long");
        this->count(entries == 0 ? leafTextSize(Node::container(type, nullptr, 0)) : containerTextSize(type),
                    depth, at);
        Node result;
        if (type == Type::Dict) {
            const Node *kv = values_.data() + start;
            // Inner objects have already taken their positions off, so the last ones are this
            // object's: in {"a": {"b": 1}, "c": 2} the outer close finds those of a and c.
            const char *const *positions = keyAt_.data() + (keyAt_.size() - entries);
            // Keeping either of two equal keys would lose data.
            size_t dup = findDuplicateKey(kv, entries);
            if (dup != SIZE_MAX)
                fail(positions[dup], "duplicate key " + quotedExcerpt(kv[2 * dup].text()));
            keyAt_.resize(keyAt_.size() - entries);
            // {"CF$UID": 5} is replaced by UID 5. With a negative integer, a real or a second
            // entry it stays a dictionary.
            if (entries == 1 && kv[0].text() == kUidKey && kv[1].type == Type::Integer &&
                (kv[1].isUnsigned || kv[1].i >= 0)) {
                values_.resize(start);
                values_.push_back(Node::uid(kv[1].u));
                return;
            }
        }
        Node *items = doc_.arena.allocateNodes(count);
        // An empty container has nothing to copy, and memcpy must not be given a null pointer even
        // for zero bytes.
        if (count != 0)
            std::memcpy(static_cast<void *>(items), values_.data() + start, count * sizeof(Node));
        // The children may leave the stack only now that they have been copied.
        values_.resize(start);
        values_.push_back(Node::container(type, items, uint32_t(entries)));
    }

    void parseDocument()
    {
        std::string_view all(begin_, size_t(end_ - begin_));
        // Checking the whole text first lets string take over bytes from 0x80 up without looking
        // at them again.
        size_t valid = validUtf8Prefix(all);
        if (valid != all.size())
            fail(begin_ + valid, "invalid UTF-8");
        if (all.substr(0, 3) == "\xEF\xBB\xBF")
            p_ += 3;
        value(0);
        skipSpace();
        if (p_ != end_)
            fail(p_, "text after the end of the JSON value");
        doc_.root = values_.front();
    }
};

}  // namespace

bool readJson(std::string_view text, Document &doc, std::string &error)
{
    return JsonReader(text, doc).run(error);
}

}  // namespace kestrune
