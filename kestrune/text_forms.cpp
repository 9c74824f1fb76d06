/*
 * Picks the reader for a text from its first characters, and tells before writing whether a tree
 * of nodes fits an output form. fits() runs findUnfit(), which asks fitsLeaf() about nodes and
 * keys in document order and stops at the first refusal; the path pieces gathered on the way back
 * are then reversed, joined and shortened by shownPath() for the message. The functions share no
 * state. junkMessage() has to skip the same byte order mark and white space as decideTextForm(),
 * so that its excerpt starts at the rejected character.
 */
#include "text_forms.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "dates.h"
#include "excerpt.h"

namespace kestrune {

namespace {

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

const char *skipSpace(const char *p, const char *end)
{
    while (p < end && isSpace(*p))
        ++p;
    return p;
}

// "<" starts old-style data when hex digits and white space run to '>';
// an XML tag has a name with other letters in it. Undecided when the text
// ends first.
TextForm afterAngle(const char *p, const char *end, bool complete)
{
    // "<0fbd 77>" runs to '>' and is data; "<dict>" stops at the 'i' and is XML. A tag spelled in
    // hex digits alone, such as "<a>", counts as data.
    for (++p; p < end && *p != '>'; ++p)
        if (!isHexDigit(*p) && !isSpace(*p))
            return TextForm::Xml;
    if (p < end)
        return TextForm::OpenStep;
    return complete ? TextForm::Xml : TextForm::Undecided;
}

// After '{': a JSON string key and then ':'.
bool startsJsonObject(const char *p, const char *end)
{
    p = skipSpace(p + 1, end);
    if (p == end || *p != '"')
        return false;
    // An escaped quote must not end the key: in {"a\"b": 1} the backslash skips the quote after
    // it. A backslash as the last character carries p beyond end, which is why the test below is
    // >= and not ==.
    for (++p; p < end && *p != '"'; ++p)
        if (*p == '\\')
            ++p;
    if (p >= end)
        return false;
    p = skipSpace(p + 1, end);
    return p < end && *p == ':';
}

// The slash also makes a text that opens with a comment count as old-style.
bool isUnquotedChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '$' || c == '+' || c == '/' || c == ':' || c == '.' || c == '-';
}

const char *typeName(Type t)
{
    switch (t) {
    case Type::Integer: return "the integer";
    case Type::Real: return "the real number";
    case Type::Boolean: return "the boolean";
    case Type::Date: return "the date";
    case Type::Data: return "the data";
    case Type::Uid: return "the UID";
    default: return "the value";
    }
}

bool fitsLeaf(const Node &n, Fit form)
{
    // Only strings can fail here, dictionary keys included, since findUnfit() passes those too.
    if (form == Fit::XmlFile)
        return n.type != Type::String || firstXmlForbidden(n.text()) < 0;
    switch (n.type) {
    case Type::String:
    case Type::Array:
    case Type::Dict:
        return true;
    case Type::Data:
        return form != Fit::Json;
    case Type::Integer:
    case Type::Boolean:
    case Type::Uid:
        return form != Fit::OpenStep;
    case Type::Real:
        return form != Fit::OpenStep && std::isfinite(n.d);
    case Type::Date:
        return form == Fit::JsonEncoded && isWritableDate(n.d);
    }
    return false;
}

// The first value in document order that the form cannot hold; null when
// there is none. Its path is made only then, on the way back up, so a list
// that fits costs no string: the segments come leaf first.
const Node *findUnfit(const Node &n, Fit form, std::vector<std::string> &segments)
{
    // Containers always pass this test; their contents decide in the loop below.
    if (!fitsLeaf(n, form))
        return &n;
    if (n.type != Type::Array && n.type != Type::Dict)
        return nullptr;
    // size counts entries, so a dictionary has twice as many nodes: entry k has its key at 2k and
    // its value at 2k + 1. The cast to size_t keeps the doubling from wrapping at 32 bits.
    for (uint32_t k = 0; k < n.size; ++k) {
        const bool dict = n.type == Type::Dict;
        const Node &child = dict ? n.items[2 * size_t(k) + 1] : n.items[k];
        // A key the form cannot hold is named by the path of its entry.
        const Node *found = dict && !fitsLeaf(n.items[2 * size_t(k)], form) ? &n.items[2 * size_t(k)]
                                                                            : findUnfit(child, form, segments);
        if (found != nullptr) {
            segments.push_back(dict ? pathSegment(n.items[2 * size_t(k)].text()) : std::to_string(k));
            return found;
        }
    }
    return nullptr;
}

}  // namespace

TextForm decideTextForm(std::string_view text, bool complete, bool namedJson)
{
    // Tested before the name, so a binary list in a file named .json is still read as binary.
    if (text.substr(0, 6) == "bplist")
        return TextForm::Binary;
    // The first bytes of a binary list's header, cut short, are not the
    // one-word old-style string they look like.
    if (text.size() < 6 && std::string_view("bplist").substr(0, text.size()) == text)
        return complete ? TextForm::Xml : TextForm::Undecided;
    // An empty text never gets this far: it equals a start of "bplist" of length zero and has
    // returned above.
    if (namedJson)
        return TextForm::Json;
    const char *p = text.data(), *end = p + text.size();
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        p += 3;
    p = skipSpace(p, end);
    if (p == end)
        return complete ? TextForm::Xml : TextForm::Undecided;
    switch (*p) {
    case '<':
        return afterAngle(p, end, complete);
    case '[':
        return TextForm::Json;
    case '{':
        return startsJsonObject(p, end) ? TextForm::Json : TextForm::JsonOrOpenStep;
    case '"':
    case '-':
    case 't':
    case 'f':
    case 'n':
        return TextForm::JsonOrOpenStep;
    case '(':
    case '\'':
        return TextForm::OpenStep;
    default:
        // Digits are unquoted characters too, so this test must come first: 42 may be a JSON
        // number, while abc can only be old-style.
        if (*p >= '0' && *p <= '9')
            return TextForm::JsonOrOpenStep;
        return isUnquotedChar(*p) ? TextForm::OpenStep : TextForm::Junk;
    }
}

bool isJsonName(std::string_view path)
{
    const size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    // A name that is nothing but ".json" has no extension, and a shorter one would make the
    // subtraction below wrap.
    if (name.size() <= 5)
        return false;
    std::string_view ext = name.substr(name.size() - 5);
    static constexpr std::string_view kJson = ".json";
    for (size_t k = 0; k < 5; ++k)
        if (std::tolower(static_cast<unsigned char>(ext[k])) != kJson[k])
            return false;
    return true;
}

std::string junkMessage(std::string_view text)
{
    const char *p = text.data(), *end = p + text.size();
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        p += 3;
    p = skipSpace(p, end);
    return "Not a property list: it begins with " + quotedExcerpt(std::string_view(p, size_t(std::min<ptrdiff_t>(end - p, 16)))) +
           ", which starts none of its forms (binary, XML, JSON or old-style text).";
}

std::string pathSegment(std::string_view key)
{
    std::string s;
    s.reserve(key.size());
    // Escaping both characters leaves '/' in a joined path as a separator only, which shownPath()
    // relies on to split it: "a/b~c" becomes "a~1b~0c".
    for (char c : key) {
        if (c == '~')
            s += "~0";
        else if (c == '/')
            s += "~1";
        else
            s += c;
    }
    return s;
}

long firstXmlForbidden(std::string_view s)
{
    const auto *p = reinterpret_cast<const unsigned char *>(s.data());
    // Eight bytes at a time past those with none below 0x20 and no 0xEF,
    // which is all of nearly every string.
    size_t k = 0;
    constexpr uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
    for (; k + 8 <= s.size(); k += 8) {
        uint64_t w;
        std::memcpy(&w, p + k, 8);
        // A byte below 0x20 borrows and sets its high bit (0x0A gives 0xEA), while ~w drops bytes
        // from 0x80 up. A borrow can falsely mark a higher byte, but only when a lower one really
        // matched, so the test for zero stays exact.
        const uint64_t below20 = (w - 0x20 * ones) & ~w & highs;
        // The XOR turns 0xEF into zero, and the next expression finds zero bytes.
        const uint64_t x = w ^ (0xEF * ones);
        if ((below20 | ((x - ones) & ~x & highs)) != 0)
            break;
    }
    // Goes on from the first suspect word, or the last few bytes, to the end. Tabs and line breaks
    // also stop the fast loop, though they are allowed. U+FFFE and U+FFFF are EF BF BE and EF BF
    // BF in UTF-8, and may run on into the next word.
    for (; k < s.size(); ++k) {
        const unsigned c = p[k];
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
            return long(c);
        if (c == 0xEF && k + 2 < s.size() && p[k + 1] == 0xBF && (p[k + 2] == 0xBE || p[k + 2] == 0xBF))
            return p[k + 2] == 0xBE ? 0xFFFE : 0xFFFF;
    }
    return -1;
}

// The path as a message shows it: each key cut to a short excerpt, and a
// path deeper than a line keeps its end, where the value is.
std::string shownPath(std::string_view path)
{
    if (path.empty())
        return "the root";
    std::string shown;
    // The <= lets an empty last key still add its slash.
    for (size_t at = 1; at <= path.size();) {
        const size_t next = std::min(path.find('/', at), path.size());
        shown += '/';
        shown += excerpt(path.substr(at, next - at));
        at = next + 1;
    }
    constexpr size_t kLongest = 300;
    if (shown.size() > kLongest) {
        // Cuts at a slash so that the path starts with a whole key: with 350 bytes the search
        // starts at 50, and a slash at 57 keeps 293. Without one, the last 300 bytes are kept.
        const size_t cut = shown.find('/', shown.size() - kLongest);
        shown = "..." + shown.substr(cut == std::string::npos ? shown.size() - kLongest : cut);
    }
    return shown;
}

bool fits(const Node &root, Fit form, std::string &error)
{
    std::vector<std::string> segments;
    const Node *n = findUnfit(root, form, segments);
    if (n == nullptr)
        return true;
    std::string fullPath;
    // Segments "count", "2", "items" become "/items/2/count"; none at all means the root itself
    // does not fit.
    for (auto segment = segments.rbegin(); segment != segments.rend(); ++segment)
        fullPath += '/' + *segment;
    const std::string path = shownPath(fullPath);
    if (form == Fit::XmlFile) {
        char code[8];
        // Only a string can fail XmlFile, so n has text and the result is not -1. Four hex digits,
        // "U+" and the terminator take 7 of the 8 bytes.
        std::snprintf(code, sizeof code, "U+%04lX", static_cast<unsigned long>(firstXmlForbidden(n->text())));
        error = "An XML file cannot hold the string at " + path +
                ": it holds " + code + ", which XML 1.0 allows in no form, so other programs would refuse the file.";
        return false;
    }
    const char *formName = form == Fit::OpenStep ? "The old-style text form" : "JSON";
    std::string what = typeName(n->type);
    if (n->type == Type::Real && !std::isfinite(n->d))
        what = "the real number " + std::string(std::isnan(n->d) ? "NaN" : "infinity");
    else if (n->type == Type::Date && form == Fit::JsonEncoded)
        what = "the date (outside the years 1 to 9999)";
    error = formName + std::string(" cannot hold ") + what + " at " + path;
    if (form == Fit::Json && (n->type == Type::Date || n->type == Type::Data))
        error += " (unless dates and data are written as strings)";
    error += ".";
    return false;
}

}  // namespace kestrune
