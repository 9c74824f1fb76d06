#include "xml_reader.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "base64.h"
#include "dates.h"
#include "excerpt.h"
#include "text_forms.h"
#include "utf.h"
#include "xml_text_size.h"

namespace kestrune {

namespace {

constexpr size_t kMaxDepth = 512;
constexpr size_t kMaxCount = UINT32_MAX;
// Keys a list that owns its strings keeps once: the short ones, up to this
// many different keys, so the table stays small whatever the list.
constexpr size_t kSharedKeyMax = 64;
constexpr size_t kSharedKeys = 4096;

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string_view trim(std::string_view s)
{
    while (!s.empty() && isSpace(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back()))
        s.remove_suffix(1);
    return s;
}

std::string quoted(std::string_view s) { return quotedExcerpt(s); }

class Failure {};

// Bytes that end a run of plain character data (kStop), and the others
// that the writer escapes or may escape (kEscaped: '>', control characters,
// the first byte of U+FFFE and U+FFFF).
constexpr uint8_t kStop = 1, kEscaped = 2;
constexpr std::array<uint8_t, 256> makeTextClasses()
{
    std::array<uint8_t, 256> t{};
    for (int c = 0; c < 0x20; ++c)
        t[c] = c == '\t' || c == '\n' ? 0 : kEscaped;
    t['<'] = t['&'] = t['\r'] = kStop;
    t['>'] = t[0xEF] = kEscaped;
    return t;
}

constexpr auto kTextClass = makeTextClasses();

enum class Frame : uint8_t { Plist, Array, Dict };

struct Open {
    Frame kind;
    size_t start;         // first child on the value stack
    const char *tag;      // where the start tag began, for messages
};

class XmlReader {
public:
    XmlReader(std::string_view text, Document &doc, TextRanges *ranges, bool build = true,
              XmlFileFacts *facts = nullptr)
        : begin_(text.data()), p_(text.data()), end_(text.data() + text.size()), doc_(doc),
          textLimit_(rootTextLimit(text.size())), ranges_(ranges), build_(build), facts_(facts)
    {
    }

    bool run(std::string &error)
    {
        try {
            parseDocument();
            return true;
        } catch (const Failure &) {
            error = message();
            return false;
        }
    }

private:
    // --- errors -----------------------------------------------------------

    [[noreturn]] void fail(const char *at, std::string what)
    {
        errorAt_ = at;
        error_ = std::move(what);
        throw Failure();
    }

    std::string message() const
    {
        size_t line = 1, column = 1;
        for (const char *q = begin_; q < errorAt_ && q < end_; ++q) {
            if (*q == '\n') {
                ++line;
                column = 1;
            } else if ((static_cast<unsigned char>(*q) & 0xC0) != 0x80) {
                ++column;
            }
        }
        return "XML error at line " + std::to_string(line) + ", column " + std::to_string(column) +
               ": " + error_ + ".";
    }

    [[noreturn]] void truncated(const char *what)
    {
        fail(end_, std::string("unexpected end of the document ") + what);
    }

    // --- low-level scanning -------------------------------------------------

    bool startsWith(std::string_view s) const
    {
        return size_t(end_ - p_) >= s.size() && std::memcmp(p_, s.data(), s.size()) == 0;
    }

    void skipSpace()
    {
        while (p_ < end_ && isSpace(*p_))
            ++p_;
    }

    // Moves past the next occurrence of `terminator`.
    void skipPast(std::string_view terminator, const char *what)
    {
        std::string_view rest(p_, size_t(end_ - p_));
        size_t at = rest.find(terminator);
        if (at == std::string_view::npos)
            truncated(what);
        p_ += at + terminator.size();
    }

    // Skips white space, comments and processing instructions between elements.
    void skipMisc()
    {
        for (;;) {
            skipSpace();
            // Element tags are the common case; only '<' followed by '!' or
            // '?' can start what is skipped here.
            if (end_ - p_ < 2 || p_[0] != '<' || (p_[1] != '!' && p_[1] != '?'))
                return;
            if (!skipCommentOrInstruction())
                return;
        }
    }

    // Skips a comment or processing instruction at p_; false when none starts there.
    bool skipCommentOrInstruction()
    {
        if (startsWith("<!--")) {
            p_ += 4;
            skipPast("-->", "inside a comment");
            return true;
        }
        if (startsWith("<?")) {
            p_ += 2;
            skipPast("?>", "inside a processing instruction");
            return true;
        }
        return false;
    }

    void skipDoctype()
    {
        // <!DOCTYPE name [PUBLIC "id" "uri" | SYSTEM "uri"] [[ internal subset ]]>
        // Declarations in the internal subset are skipped, never used: an
        // entity declared there stays undefined.
        p_ += 9;
        while (p_ < end_ && *p_ != '>' && *p_ != '[') {
            if (*p_ == '"' || *p_ == '\'') {
                const char *close = static_cast<const char *>(std::memchr(p_ + 1, *p_, size_t(end_ - p_ - 1)));
                if (close == nullptr)
                    truncated("inside the DOCTYPE");
                p_ = close;
            }
            ++p_;
        }
        if (p_ < end_ && *p_ == '[') {
            ++p_;
            while (p_ < end_ && *p_ != ']') {
                if (*p_ == '"' || *p_ == '\'') {
                    const char *close = static_cast<const char *>(std::memchr(p_ + 1, *p_, size_t(end_ - p_ - 1)));
                    if (close == nullptr)
                        truncated("inside the DOCTYPE");
                    p_ = close + 1;
                } else if (startsWith("<!--")) {
                    p_ += 4;
                    skipPast("-->", "inside a comment");
                } else {
                    ++p_;
                }
            }
            if (p_ == end_)
                truncated("inside the DOCTYPE");
            ++p_;
            skipSpace();
        }
        if (p_ == end_)
            truncated("inside the DOCTYPE");
        if (*p_ != '>')
            fail(p_, "malformed DOCTYPE");
        ++p_;
    }

    struct Tag {
        std::string_view name;
        const char *at;
        bool empty;  // <name/>
    };

    // Reads a start tag; p_ is at '<'.
    Tag startTag()
    {
        Tag t{{}, p_, false};
        ++p_;
        const char *n = p_;
        while (p_ < end_ && !isSpace(*p_) && *p_ != '/' && *p_ != '>' && *p_ != '<')
            ++p_;
        t.name = std::string_view(n, size_t(p_ - n));
        if (t.name.empty())
            fail(t.at, "malformed tag");
        for (;;) {
            skipSpace();
            if (p_ == end_)
                truncated("inside a tag");
            if (*p_ == '>') {
                ++p_;
                return t;
            }
            if (*p_ == '/') {
                if (p_ + 1 >= end_)
                    truncated("inside a tag");
                if (p_[1] != '>')
                    fail(p_, "malformed tag <" + excerpt(t.name) + ">");
                p_ += 2;
                t.empty = true;
                return t;
            }
            // An attribute: name = "value". Attributes change nothing.
            const char *a = p_;
            while (p_ < end_ && !isSpace(*p_) && *p_ != '=' && *p_ != '>' && *p_ != '/')
                ++p_;
            if (p_ == a)
                fail(p_, "malformed attribute in <" + excerpt(t.name) + ">");
            skipSpace();
            if (p_ == end_)
                truncated("inside a tag");
            if (*p_ != '=')
                fail(p_, "malformed attribute in <" + excerpt(t.name) + ">");
            ++p_;
            skipSpace();
            if (p_ == end_)
                truncated("inside a tag");
            if (*p_ != '"' && *p_ != '\'')
                fail(p_, "malformed attribute in <" + excerpt(t.name) + ">");
            const char *close = static_cast<const char *>(std::memchr(p_ + 1, *p_, size_t(end_ - p_ - 1)));
            if (close == nullptr)
                truncated("inside a tag");
            p_ = close + 1;
        }
    }

    // Reads an end tag </name>; p_ is at '<'. Returns its name.
    std::string_view endTag(const char *&at)
    {
        at = p_;
        p_ += 2;
        const char *n = p_;
        while (p_ < end_ && !isSpace(*p_) && *p_ != '>' && *p_ != '<')
            ++p_;
        std::string_view name(n, size_t(p_ - n));
        skipSpace();
        if (p_ == end_)
            truncated("inside an end tag");
        if (*p_ != '>' || name.empty())
            fail(at, "malformed end tag");
        ++p_;
        return name;
    }

    void expectEndTag(std::string_view name)
    {
        // The usual spelling, </name>, is checked in place.
        const size_t n = name.size();
        if (size_t(end_ - p_) >= n + 3 && p_[0] == '<' && p_[1] == '/' && p_[n + 2] == '>' &&
            std::memcmp(p_ + 2, name.data(), n) == 0) {
            p_ += n + 3;
            return;
        }
        const char *at;
        std::string_view found = endTag(at);
        if (found != name)
            fail(at, "mismatched end tag </" + excerpt(found) + ">, expected </" +
                         excerpt(name) + ">");
    }

    // --- character data -------------------------------------------------------

    void entity(std::string &out)
    {
        const char *at = p_;
        ++p_;
        const char *semi = p_;
        // Entity names are short; a character reference may carry any number
        // of leading zeros, so only its scan is unbounded.
        const bool reference = p_ < end_ && *p_ == '#';
        while (semi < end_ && (reference || semi - p_ < 32) && *semi != ';' && *semi != '<' && *semi != '&' &&
               !isSpace(*semi))
            ++semi;
        if (semi == end_)
            truncated("inside an entity reference");
        if (*semi != ';')
            fail(at, "malformed entity reference");
        std::string_view name(p_, size_t(semi - p_));
        p_ = semi + 1;
        if (name == "amp")
            out += '&';
        else if (name == "lt")
            out += '<';
        else if (name == "gt")
            out += '>';
        else if (name == "quot")
            out += '"';
        else if (name == "apos")
            out += '\'';
        else if (reference)
            characterReference(name, at, out);
        else
            fail(at, "undefined entity &" + excerpt(name) + ";");
    }

    // name is "#digits" or "#xhexdigits".
    void characterReference(std::string_view name, const char *at, std::string &out)
    {
        std::string_view digits = name.substr(1);
        int base = 10;
        if (!digits.empty() && digits[0] == 'x') {
            base = 16;
            digits.remove_prefix(1);
        }
        const bool none = digits.empty();
        while (digits.size() > 1 && digits[0] == '0')
            digits.remove_prefix(1);
        uint32_t cp = 0;
        auto r = std::from_chars(digits.data(), digits.data() + digits.size(), cp, base);
        if (none || r.ec != std::errc() || r.ptr != digits.data() + digits.size() || cp > 0x10FFFF ||
            (cp >= 0xD800 && cp <= 0xDFFF)) {
            std::string shown(name.substr(0, 40));
            fail(at, "invalid character reference &" + shown + (name.size() > 40 ? "...;" : ";"));
        }
        char buf[4];
        out.append(buf, encodeUtf8(cp, buf));
    }

    // Appends text up to `stop` (exclusive), decoding references and turning
    // CR and CR LF into LF as XML parsing does.
    void appendText(const char *stop, std::string &out)
    {
        while (p_ < stop) {
            const char *q = p_;
            while (q < stop && *q != '&' && *q != '\r')
                ++q;
            out.append(p_, size_t(q - p_));
            p_ = q;
            if (p_ == stop)
                return;
            if (*p_ == '\r') {
                out += '\n';
                ++p_;
                if (p_ < end_ && *p_ == '\n')
                    ++p_;
            } else {
                entity(out);
            }
        }
    }

    // The character data of a leaf element up to its end tag, which is
    // consumed. The result points into the input when nothing had to be
    // decoded, else into scratch_. escaped_ receives its length once the
    // writer has escaped it.
    std::string_view content(std::string_view name)
    {
        const char *start = p_;
        // Most text is short and plain: one pass finds its end, whether
        // anything in it needs decoding, and whether the writer will have
        // anything to escape.
        const char *q = p_;
        uint8_t seen = 0, c = 0;
        while (q < end_ && !((c = kTextClass[static_cast<unsigned char>(*q)]) & kStop)) {
            seen |= c;
            ++q;
        }
        if (q < end_ && *q == '<' && q + 1 < end_ && q[1] == '/') {
            p_ = q;
            expectEndTag(name);
            std::string_view text(start, size_t(q - start));
            escaped_ = (seen & kEscaped) != 0 ? escapedLength(text) : text.size();
            return text;
        }
        const char *lt;
        scratch_.clear();
        for (;;) {
            lt = static_cast<const char *>(std::memchr(p_, '<', size_t(end_ - p_)));
            if (lt == nullptr)
                truncated(("inside <" + excerpt(name) + ">").c_str());
            appendText(lt, scratch_);
            p_ = lt;
            if (startsWith("</")) {
                expectEndTag(name);
                escaped_ = escapedLength(scratch_);
                return scratch_;
            }
            if (startsWith("<![CDATA[")) {
                p_ += 9;
                std::string_view rest(p_, size_t(end_ - p_));
                size_t close = rest.find("]]>");
                if (close == std::string_view::npos)
                    truncated("inside a CDATA section");
                for (const char *q = p_; q < p_ + close; ++q) {
                    if (*q == '\r') {
                        scratch_ += '\n';
                        if (q + 1 < p_ + close && q[1] == '\n')
                            ++q;
                    } else {
                        scratch_ += *q;
                    }
                }
                p_ += close + 3;
            } else if (!skipCommentOrInstruction()) {
                const char *at = p_;
                Tag t = startTag();
                fail(at, "unexpected element <" + excerpt(t.name) + "> inside <" +
                             excerpt(name) + ">");
            }
        }
    }

    // --- values -----------------------------------------------------------------

    Node stringNode(std::string_view s, const char *at)
    {
        if (s.size() > kMaxCount)
            fail(at, "string too long");
        if (facts_ != nullptr && !facts_->forbidden)
            facts_->forbidden = firstXmlForbidden(s) >= 0;
        // Text that needed no decoding stays in the input, which the document
        // keeps; a list read with ranges owns all of its strings.
        const char *bytes = ranges_ != nullptr || s.data() == scratch_.data() ? doc_.arena.copyBytes(s) : s.data();
        return Node::bytesOf(Type::String, bytes, uint32_t(s.size()));
    }

    // A key: a string, but in a list that owns its strings each short key
    // is kept once, for keys repeat from record to record.
    Node keyNode(std::string_view s, const char *at)
    {
        if (ranges_ == nullptr || s.size() > kSharedKeyMax)
            return stringNode(s, at);
        auto known = sharedKeys_.find(s);
        if (known != sharedKeys_.end())
            return Node::bytesOf(Type::String, known->data(), uint32_t(s.size()));
        Node key = stringNode(s, at);
        if (sharedKeys_.size() < kSharedKeys)
            sharedKeys_.insert(key.text());
        return key;
    }

    Node integerNode(std::string_view raw, const char *at)
    {
        std::string_view s = trim(raw);
        bool negative = false;
        if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
            negative = s[0] == '-';
            s.remove_prefix(1);
        }
        int base = 10;
        if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
            base = 16;
            s.remove_prefix(2);
        }
        uint64_t magnitude = 0;
        auto r = std::from_chars(s.data(), s.data() + s.size(), magnitude, base);
        if (s.empty() || r.ptr != s.data() + s.size() ||
            (r.ec != std::errc() && r.ec != std::errc::result_out_of_range))
            fail(at, "malformed integer " + quoted(raw));
        if (r.ec == std::errc::result_out_of_range)
            fail(at, "integer out of range " + quoted(raw));
        if (negative) {
            if (magnitude > uint64_t(INT64_MAX) + 1)
                fail(at, "integer out of range " + quoted(raw));
            return Node::integer(int64_t(0 - magnitude));
        }
        return Node::unsignedInteger(magnitude);
    }

    Node realNode(std::string_view raw, const char *at)
    {
        std::string_view s = trim(raw);
        if (s.size() > 1 && s[0] == '+' && s[1] != '-' && s[1] != '+')
            s.remove_prefix(1);
        double d = 0;
        auto r = std::from_chars(s.data(), s.data() + s.size(), d);
        if (s.empty() || r.ptr != s.data() + s.size() ||
            (r.ec != std::errc() && r.ec != std::errc::result_out_of_range))
            fail(at, "malformed real " + quoted(raw));
        if (r.ec == std::errc::result_out_of_range)
            fail(at, "real out of range " + quoted(raw));
        return Node::real(d);
    }

    Node dateNode(std::string_view raw, const char *at)
    {
        double seconds = 0;
        switch (parseDate(trim(raw), seconds)) {
        case DateParse::Ok:
            return Node::date(seconds);
        case DateParse::OutOfRange:
            fail(at, "date out of range " + quoted(raw));
        case DateParse::Malformed:
            break;
        }
        fail(at, "malformed date " + quoted(raw) + " (expected YYYY-MM-DDTHH:MM:SSZ)");
    }

    Node dataNode(std::string_view raw, const char *at)
    {
        auto *out = reinterpret_cast<unsigned char *>(doc_.arena.allocateBytes(raw.size() / 4 * 3 + 3));
        ptrdiff_t n = base64Decode(raw, out);
        if (n < 0)
            fail(at, "malformed base64 data");
        if (size_t(n) > kMaxCount)
            fail(at, "data too long");
        return Node::bytesOf(Type::Data, reinterpret_cast<const char *>(out), uint32_t(n));
    }

    void expectNoContent(const Tag &t)
    {
        if (t.empty)
            return;
        std::string_view s = content(t.name);
        if (!trim(s).empty())
            fail(t.at, "unexpected text inside <" + excerpt(t.name) + ">");
    }

    // Counts the text a value (or a container's tags) will have when written,
    // at the depth where it stands. Deep indentation can make that text far
    // larger than the input; past the bound, reading stops.
    void count(const TextSize &size, const char *at)
    {
        const uint64_t more = size.at(depth_);
        if (more > textLimit_ - textSize_)
            fail(at, "its XML text would be far larger than the input "
                     "(more than 64 times its size plus 16 MiB)");
        textSize_ += more;
    }

    // A leaf's node and its text; a string's escaped length is escaped_,
    // which content() set.
    void pushLeaf(const Node &leaf, const char *at)
    {
        count(leafTextSize(leaf, leaf.type == Type::String ? escaped_ : 0), at);
        values_.push_back(leaf);
        recordRange(at);
    }

    // --- where values stand in the text, when asked -----------------------------

    // The element that began at `at` ended just before p_; its range goes
    // beside its node on the value stack.
    void recordRange(const char *at)
    {
        if (ranges_ != nullptr)
            placed_.push_back({uint32_t(at - begin_), uint32_t(p_ - begin_)});
    }

    // A container's children leave the stack as one run of nodes at items.
    void recordRun(const Node *items, size_t start, size_t count, bool keyed)
    {
        if (ranges_ == nullptr)
            return;
        if (items != nullptr)
            ranges_->addRun(items, placed_.data() + start, count, keyed);
        placed_.resize(start);
    }

    // Handles one value element whose start tag has been read. Leaves push
    // their node; containers push a frame (or their empty node).
    void valueElement(const Tag &t)
    {
        std::string_view n = t.name;
        escaped_ = 0;
        auto text = [&]() -> std::string_view { return t.empty ? std::string_view() : content(n); };
        if (n == "string") {
            pushLeaf(stringNode(text(), t.at), t.at);
        } else if (n == "integer") {
            pushLeaf(integerNode(text(), t.at), t.at);
        } else if (n == "real") {
            pushLeaf(realNode(text(), t.at), t.at);
        } else if (n == "true" || n == "false") {
            expectNoContent(t);
            pushLeaf(Node::boolean(n == "true"), t.at);
        } else if (n == "date") {
            pushLeaf(dateNode(text(), t.at), t.at);
        } else if (n == "data") {
            pushLeaf(dataNode(text(), t.at), t.at);
        } else if (n == "array" || n == "dict") {
            Type type = n == "array" ? Type::Array : Type::Dict;
            if (t.empty) {
                pushLeaf(Node::container(type, nullptr, 0), t.at);
                return;
            }
            if (depth_ >= kMaxDepth)
                fail(t.at, "nesting deeper than " + std::to_string(kMaxDepth) + " levels");
            // A dictionary that turns out to be a UID has the same text.
            count(containerTextSize(type), t.at);
            ++depth_;
            open_.push_back({type == Type::Array ? Frame::Array : Frame::Dict, values_.size(), t.at});
        } else if (n == "key") {
            fail(t.at, "<key> outside a <dict>");
        } else if (n == "plist") {
            fail(t.at, "<plist> inside a value");
        } else {
            fail(t.at, "unknown element <" + excerpt(n) + ">");
        }
    }

    // A closed container's children, moved off the value stack into the
    // document; a check that builds nothing only counts them.
    Node *containerItems(const Node *from, size_t count)
    {
        if (!build_)
            return nullptr;
        Node *items = doc_.arena.allocateNodes(count);
        if (count != 0)
            std::memcpy(static_cast<void *>(items), from, count * sizeof(Node));
        return items;
    }

    void closeArray(const Open &o)
    {
        size_t count = values_.size() - o.start;
        if (count > kMaxCount)
            fail(o.tag, "array too long");
        Node *items = containerItems(values_.data() + o.start, count);
        values_.resize(o.start);
        values_.push_back(Node::container(Type::Array, items, uint32_t(count)));
        recordRun(items, o.start, count, false);
        recordRange(o.tag);
    }

    void closeDict(const Open &o, const char *endAt)
    {
        size_t count = values_.size() - o.start;
        size_t pairs = count / 2;
        if (count % 2 != 0)
            fail(endAt, "key " + quoted(values_.back().text()) + " has no value");
        const Node *kv = values_.data() + o.start;
        const char *const *positions = keyAt_.data() + (keyAt_.size() - pairs);
        // Keeping either of two equal keys would lose data.
        size_t dup = findDuplicateKey(kv, pairs);
        if (dup != SIZE_MAX)
            fail(positions[dup], "duplicate key " + quoted(kv[2 * dup].text()));
        if (pairs > kMaxCount)
            fail(o.tag, "dictionary too long");
        keyAt_.resize(keyAt_.size() - pairs);
        Node result;
        const Node *run = nullptr;
        if (pairs == 1 && kv[0].text() == kUidKey && kv[1].type == Type::Integer &&
            (kv[1].isUnsigned || kv[1].i >= 0)) {
            result = Node::uid(kv[1].u);
        } else {
            Node *items = containerItems(kv, count);
            result = Node::container(Type::Dict, items, uint32_t(pairs));
            run = items;
        }
        values_.resize(o.start);
        values_.push_back(result);
        // A UID's key and integer are no values of the list: their ranges go.
        recordRun(run, o.start, count, true);
        recordRange(o.tag);
    }

    static std::string_view frameName(Frame f)
    {
        return f == Frame::Plist ? "plist" : f == Frame::Array ? "array" : "dict";
    }

    // Reads elements until the outermost open element is closed.
    void elements()
    {
        while (!open_.empty()) {
            skipMisc();
            const Open &o = open_.back();
            if (p_ == end_)
                fail(end_, "unexpected end of the document: <" + std::string(frameName(o.kind)) +
                               "> is not closed");
            if (*p_ != '<')
                fail(p_, "text outside elements");
            if (startsWith("</")) {
                const char *at;
                std::string_view name = endTag(at);
                if (name != frameName(o.kind))
                    fail(at, "mismatched end tag </" + excerpt(name) + ">, expected </" +
                                 std::string(frameName(o.kind)) + ">");
                Open done = o;
                open_.pop_back();
                if (done.kind == Frame::Plist) {
                    if (values_.empty())
                        fail(at, "<plist> contains no value");
                } else {
                    --depth_;
                    if (done.kind == Frame::Array)
                        closeArray(done);
                    else
                        closeDict(done, at);
                }
                continue;
            }
            if (startsWith("<!"))
                fail(p_, "unexpected markup declaration");
            Tag t = startTag();
            size_t children = values_.size() - o.start;
            if (o.kind == Frame::Dict && children % 2 == 0) {
                if (t.name != "key")
                    fail(t.at, "expected <key> in <dict>, found <" + excerpt(t.name) + ">");
                keyAt_.push_back(t.at);
                escaped_ = 0;
                values_.push_back(keyNode(t.empty ? std::string_view() : content(t.name), t.at));
                recordRange(t.at);
                count(keyTextSize(escaped_), t.at);
                continue;
            }
            if (o.kind == Frame::Dict && t.name == "key")
                fail(t.at, "key " + quoted(values_.back().text()) + " has no value");
            if (o.kind == Frame::Plist && children != 0)
                fail(t.at, "more than one top-level value");
            valueElement(t);
        }
    }

    void parseDocument()
    {
        std::string_view all(begin_, size_t(end_ - begin_));
        size_t valid = validUtf8Prefix(all);
        if (valid != all.size())
            fail(begin_ + valid, "invalid UTF-8");
        if (startsWith("\xEF\xBB\xBF"))
            p_ += 3;
        bool doctype = false;
        for (;;) {
            skipMisc();
            if (p_ == end_)
                fail(p_, begin_ == end_ ? "the document is empty" : "the document contains no property list");
            if (startsWith("<!DOCTYPE")) {
                if (doctype)
                    fail(p_, "a second DOCTYPE");
                doctype = true;
                skipDoctype();
                continue;
            }
            if (*p_ != '<')
                fail(p_, "text outside elements");
            if (startsWith("<!"))
                fail(p_, "unexpected markup declaration");
            break;
        }
        Tag root = startTag();
        if (facts_ != nullptr)
            facts_->plistRoot = root.name == "plist";
        if (root.name == "plist") {
            if (root.empty)
                fail(root.at, "<plist> contains no value");
            open_.push_back({Frame::Plist, 0, root.at});
        } else {
            // A bare value without the <plist> wrapper is read as the list.
            valueElement(root);
        }
        elements();
        skipMisc();
        if (p_ != end_) {
            if (*p_ == '<' && !startsWith("</"))
                fail(p_, "more than one top-level value");
            fail(p_, "text after the end of the document");
        }
        doc_.root = values_.front();
        if (ranges_ != nullptr) {
            ranges_->setRoot(&doc_.root, placed_.front());
            ranges_->finish();
        }
    }

    const char *begin_, *p_, *end_;
    Document &doc_;
    std::vector<Node> values_;
    std::vector<Open> open_;
    std::vector<const char *> keyAt_;
    size_t depth_ = 0;
    uint64_t textSize_ = 0;   // of the values read so far, as they will be written
    size_t escaped_ = 0;      // the last content()'s length once escaped
    const uint64_t textLimit_;
    std::string scratch_;
    TextRanges *const ranges_;
    std::vector<TextRange> placed_;  // beside values_, when ranges_ is set
    const bool build_;               // false: every check, no tree kept
    XmlFileFacts *const facts_;      // what a check also finds out, when asked
    std::unordered_set<std::string_view> sharedKeys_;  // in doc_, when ranges_ is set
    const char *errorAt_ = nullptr;
    std::string error_;
};

}  // namespace

bool readXml(std::string_view text, Document &doc, std::string &error, TextRanges *ranges)
{
    return XmlReader(text, doc, ranges).run(error);
}

bool checkXml(std::string_view text, std::string &error)
{
    Document scratch;
    return XmlReader(text, scratch, nullptr, false).run(error);
}

bool checkXml(std::string_view text, std::string &error, XmlFileFacts &facts)
{
    Document scratch;
    return XmlReader(text, scratch, nullptr, false, &facts).run(error);
}

}  // namespace kestrune
