/*
 * Parses the old-style property-list text, with its braces, parentheses, quoted or bare strings
 * and hex data, into nodes in the document's arena. parseDocument checks the encoding and decides
 * whether the text is one value or a dictionary's entries without braces; value and its helpers
 * entries and items then call each other for nested content. Nodes gather on the stack values_
 * until close moves a container's children to the arena and leaves one node for them. keyAt_ runs
 * beside it with the positions of keys in dictionaries still open. Faults leave through fail as a
 * Failure, which bareEntries catches when it looks ahead.
 */
#include "openstep_reader.h"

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

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// The characters a string may have without quotes.
bool isUnquotedChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '$' || c == '+' || c == '/' || c == ':' || c == '.' || c == '-';
}

class OpenStepReader : TextReaderCore {
public:
    OpenStepReader(std::string_view text, Document &doc) : TextReaderCore(text, doc) {}

    bool run(std::string &error)
    {
        return TextReaderCore::run("Old-style text", error, [this] { parseDocument(); });
    }

private:
    // Skips white space and both kinds of comment.
    void skipSpace()
    {
        while (p_ < end_) {
            if (isSpace(*p_)) {
                ++p_;
            } else if (*p_ == '/' && p_ + 1 < end_ && p_[1] == '/') {
                while (p_ < end_ && *p_ != '\n' && *p_ != '\r')
                    ++p_;
            } else if (*p_ == '/' && p_ + 1 < end_ && p_[1] == '*') {
                const char *start = p_;
                p_ += 2;
                while (p_ + 1 < end_ && !(p_[0] == '*' && p_[1] == '/'))
                    ++p_;
                if (p_ + 1 >= end_)
                    fail(start, "the comment is not closed");
                p_ += 2;
            } else {
                return;
            }
        }
    }

    // Skips white space and comments, then takes the character c or fails; what ends the message
    // by saying where c belongs.
    void expect(char c, const char *what)
    {
        skipSpace();
        if (p_ == end_)
            fail(p_, std::string("unexpected end of the text: expected '") + c + "' " + what);
        if (*p_ != c)
            fail(p_, std::string("expected '") + c + "' " + what + ", found " + shown(*p_));
        ++p_;
    }

    // --- strings -------------------------------------------------------------

    bool startsString() const
    {
        return p_ < end_ && (*p_ == '"' || *p_ == '\'' || isUnquotedChar(*p_));
    }

    // The caller has checked startsString, so p_ is at a quote or an unquoted character and the
    // result of the bare form is not empty.
    Node string()
    {
        if (*p_ == '"' || *p_ == '\'')
            return quotedString();
        const char *start = p_;
        while (p_ < end_ && isUnquotedChar(*p_))
            ++p_;
        return Node::bytesOf(Type::String, start, uint32_t(p_ - start));
    }

    // Up to `most` digits of the given base; -1 when there are none.
    long digits(int base, int most)
    {
        // Starting at -1 tells "no digits" from a value of zero.
        long v = -1;
        for (int k = 0; k < most && p_ < end_; ++k) {
            int d = hexValue(*p_);
            if (d < 0 || d >= base)
                break;
            v = (v < 0 ? 0 : v) * base + d;
            ++p_;
        }
        return v;
    }

    void appendCodePoint(uint32_t cp)
    {
        char utf8[4];
        scratch_.append(utf8, encodeUtf8(cp, utf8));
    }

    // \U with one to four hex digits is a UTF-16 unit; a surrogate pair is
    // two such escapes in a row.
    void unicodeEscape(const char *at)
    {
        long unit = digits(16, 4);
        if (unit < 0)
            fail(at, "\\U without hex digits");
        if (unit >= 0xDC00 && unit <= 0xDFFF)
            fail(at, "\\U escape of a lone low surrogate");
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            const char *second = p_;
            // low stays -1 when no second \U or no digit follows, so one range test catches a
            // missing half as well as a wrong one.
            long low = -1;
            if (end_ - p_ >= 2 && p_[0] == '\\' && p_[1] == 'U') {
                p_ += 2;
                low = digits(16, 4);
            }
            if (low < 0xDC00 || low > 0xDFFF)
                fail(second, "\\U escape of a high surrogate without its low surrogate");
            // \UD834\UDD1E gives 0x10000 + (0x34 << 10) + 0x11E = 0x1D11E.
            appendCodePoint(0x10000 + ((uint32_t(unit) - 0xD800) << 10) + (uint32_t(low) - 0xDC00));
            return;
        }
        appendCodePoint(uint32_t(unit));
    }

    // Decodes one escape onto scratch_, with p_ just after the backslash.
    void escape()
    {
        const char *at = p_ - 1;
        if (p_ == end_)
            fail(at, "the string is not closed");
        char c = *p_++;
        switch (c) {
        case 'a': scratch_ += '\a'; return;
        case 'b': scratch_ += '\b'; return;
        case 'f': scratch_ += '\f'; return;
        case 'n': scratch_ += '\n'; return;
        case 'r': scratch_ += '\r'; return;
        case 't': scratch_ += '\t'; return;
        case 'v': scratch_ += '\v'; return;
        case 'U': unicodeEscape(at); return;
        default: break;
        }
        if (c >= '0' && c <= '7') {
            // Goes back so that digits reads the first digit too. \101 gives 1 * 64 + 0 * 8 + 1 =
            // 65, an 'A', and in \1012 the 2 is an ordinary character after it.
            --p_;
            long v = digits(8, 3);
            // Above \177 an octal escape names a byte of an 8-bit encoding
            // that the text does not say; guessing would change the text.
            if (v > 0177)
                fail(at, "octal escape above \\177 (write the character itself or \\U)");
            scratch_ += char(v);
            return;
        }
        // Any other character stands for itself: \" \' \\ and the rest.
        scratch_ += c;
    }

    Node quotedString()
    {
        // The string ends at the kind of quote that opened it, so the other kind may stand inside
        // without an escape. Line breaks and control characters are taken as they are.
        const char quote = *p_;
        const char *open = p_++;
        const char *start = p_;
        while (p_ < end_ && *p_ != quote && *p_ != '\\')
            ++p_;
        if (p_ < end_ && *p_ == quote) {
            // Without escapes the string is the text itself.
            Node n = Node::bytesOf(Type::String, start, uint32_t(p_ - start));
            ++p_;
            return n;
        }
        // Only a string with a backslash, or one that is not closed, gets here; the part already
        // scanned begins the decoded copy.
        scratch_.assign(start, size_t(p_ - start));
        while (p_ < end_ && *p_ != quote) {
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
        // The next string with an escape reuses scratch_, so the bytes must move to the arena.
        return Node::bytesOf(Type::String, doc_.arena.copyBytes(scratch_), uint32_t(scratch_.size()));
    }

    // --- values --------------------------------------------------------------

    Node data()
    {
        const char *open = p_++;
        std::string bytes;
        // The first digit of a byte waits here, or -1 when none does. Pairs may be split by white
        // space: <0f a 1> gives the bytes 0x0F and 0xA1.
        int high = -1;
        for (;;) {
            // Only white space is skipped between digits; a comment inside data fails as a
            // character that is not hex.
            while (p_ < end_ && isSpace(*p_))
                ++p_;
            if (p_ == end_)
                fail(open, "the data is not closed with '>'");
            if (*p_ == '>')
                break;
            int d = hexValue(*p_);
            if (d < 0)
                fail(p_, "expected a hex digit or '>' in data, found " + shown(*p_));
            if (high < 0) {
                high = d;
            } else {
                bytes += char(high << 4 | d);
                high = -1;
            }
            ++p_;
        }
        // A digit still waiting at the '>' has no partner, so <abc> is refused rather than padded.
        if (high >= 0)
            fail(p_, "data with an odd number of hex digits");
        ++p_;
        if (bytes.size() > kMaxCount)
            fail(open, "data too long");
        return Node::bytesOf(Type::Data, doc_.arena.copyBytes(bytes), uint32_t(bytes.size()));
    }

    // Reads one value at the given depth (the root is at 0) onto values_.
    void value(size_t depth)
    {
        skipSpace();
        if (p_ == end_)
            fail(p_, "unexpected end of the text: expected a value");
        const char *at = p_;
        if (*p_ == '{' || *p_ == '(') {
            // Bounds the recursion: a container may stand no deeper than kMaxDepth - 1, counting
            // the root as 0.
            if (depth >= kMaxDepth)
                fail(at, "nesting deeper than " + std::to_string(kMaxDepth) + " levels");
            const bool dict = *p_++ == '{';
            // Marks where this container's children begin on the stack, for close.
            size_t start = values_.size();
            if (dict)
                entries(depth, '}');
            else
                items(depth);
            close(dict ? Type::Dict : Type::Array, start, depth, at);
            return;
        }
        // The leaves are data and strings, with no numbers or booleans: 12 and true without quotes
        // are read as strings.
        Node leaf;
        if (*p_ == '<')
            leaf = data();
        else if (startsString())
            leaf = string();
        else
            fail(at, "expected a value, found " + shown(*p_));
        pushLeaf(leaf, depth, at);
    }

    void pushLeaf(const Node &leaf, size_t depth, const char *at)
    {
        count(leafTextSize(leaf), depth, at);
        values_.push_back(leaf);
    }

    // A dictionary's entries up to `closing` ('}', or '\0' for the end of
    // the text).
    void entries(size_t depth, char closing)
    {
        for (;;) {
            skipSpace();
            // With braces the closing character ends the entries; without them the end of the text
            // does, and a '}' there is refused as a key.
            if (closing == '\0' ? p_ == end_ : p_ < end_ && *p_ == closing)
                break;
            if (p_ == end_)
                fail(p_, "unexpected end of the text: the dictionary is not closed with '}'");
            if (!startsString())
                fail(p_, "expected a key (a string), found " + shown(*p_));
            const char *at = p_;
            Node key = string();
            // Pushed together with the key's node, so that close can match an entry to its place
            // in the text.
            keyAt_.push_back(at);
            count(keyTextSize(escapedLength(key.text())), depth + 1, at);
            values_.push_back(key);
            expect('=', "after the key");
            value(depth + 1);
            // The ';' is required after the last entry as well: {a = 1} fails and {a = 1;} is
            // read.
            expect(';', "after the value");
        }
        // In the form without braces there is no closing character to step over.
        if (closing != '\0')
            ++p_;
    }

    // Since ')' is looked for at the top of each round, a comma may stand before it: (a, b,) has
    // two items. In (a,,b) the second comma is refused by value.
    void items(size_t depth)
    {
        for (;;) {
            skipSpace();
            if (p_ < end_ && *p_ == ')')
                break;
            value(depth + 1);
            skipSpace();
            if (p_ == end_)
                fail(p_, "unexpected end of the text: the array is not closed with ')'");
            if (*p_ == ',') {
                ++p_;
                continue;
            }
            if (*p_ != ')')
                fail(p_, "expected ',' or ')' in the array, found " + shown(*p_));
        }
        ++p_;
    }

    // Builds one container from the nodes at start and above, and puts it on the stack in their
    // place.
    void close(Type type, size_t start, size_t depth, const char *at)
    {
        const size_t count = values_.size() - start;
        // A dictionary has two nodes for each entry, the key and then the value, so six nodes make
        // three entries.
        const size_t entries = type == Type::Dict ? count / 2 : count;
        if (entries > kMaxCount)
            fail(at, type == Type::Dict ? "dictionary too long" : "array too long");
        if (type == Type::Dict) {
            const Node *kv = values_.data() + start;
            // Nested dictionaries removed their positions when they closed, so the last ones here
            // belong to this dictionary, in the order of its keys.
            const char *const *positions = keyAt_.data() + (keyAt_.size() - entries);
            // Keeping either of two equal keys would lose data.
            size_t dup = findDuplicateKey(kv, entries);
            if (dup != SIZE_MAX)
                fail(positions[dup], "duplicate key " + quotedExcerpt(kv[2 * dup].text()));
            keyAt_.resize(keyAt_.size() - entries);
        }
        this->count(entries == 0 ? leafTextSize(Node::container(type, nullptr, 0)) : containerTextSize(type),
                    depth, at);
        Node *items = doc_.arena.allocateNodes(count);
        // For an empty container the pointers may be null, which memcpy does not allow even with a
        // length of zero.
        if (count != 0)
            std::memcpy(static_cast<void *>(items), values_.data() + start, count * sizeof(Node));
        // Cut back only after the copy, because the children are read from this vector.
        values_.resize(start);
        values_.push_back(Node::container(type, items, uint32_t(entries)));
    }

    // A string followed by '=' begins a dictionary's entries without braces.
    bool bareEntries()
    {
        // Looks ahead without using up text: a = 1; gives true, while a alone gives false and is
        // then read as a string. p_ is put back on both ways out of the string.
        if (!startsString())
            return false;
        const char *save = p_;
        const size_t saved = scratch_.size();
        try {
            string();
        } catch (const Failure &) {
            // The fault is not lost: parseDocument goes on to value, which reads the same string
            // from the same place and fails again.
            p_ = save;
            return false;
        }
        skipSpace();
        const bool entries = p_ < end_ && *p_ == '=';
        p_ = save;
        scratch_.resize(saved);
        return entries;
    }

    void parseDocument()
    {
        std::string_view all(begin_, size_t(end_ - begin_));
        // The whole text is checked before parsing, so strings can point into it or copy its bytes
        // without a check of their own.
        size_t valid = validUtf8Prefix(all);
        if (valid != all.size())
            fail(begin_ + valid, "invalid UTF-8");
        if (all.substr(0, 3) == "\xEF\xBB\xBF")
            p_ += 3;
        // Text with nothing but white space and comments must be caught here, because the entries
        // form would take it for an empty dictionary.
        skipSpace();
        if (p_ == end_)
            fail(p_, "the text contains no property list");
        if (bareEntries()) {
            const char *at = p_;
            entries(0, '\0');
            // The stack was empty before the entries, so they start at 0 and the dictionary
            // becomes the root.
            close(Type::Dict, 0, 0, at);
        } else {
            value(0);
            skipSpace();
            if (p_ != end_)
                fail(p_, "text after the end of the property list");
        }
        // Both branches leave a single node on the stack.
        doc_.root = values_.front();
    }
};

}  // namespace

bool readOpenStep(std::string_view text, Document &doc, std::string &error)
{
    return OpenStepReader(text, doc).run(error);
}

}  // namespace kestrune
