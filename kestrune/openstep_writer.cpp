#include "openstep_writer.h"

#include <climits>

#include "text_forms.h"

namespace kestrune {

namespace {

bool isUnquotedChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '$' || c == '+' || c == '/' || c == ':' || c == '.' || c == '-';
}

// Unquoted only where reading it back gives the same string: not empty,
// only the form's unquoted characters, and nothing a reader could take for
// the start of a comment.
bool needsQuotes(std::string_view s)
{
    if (s.empty() || s.find("//") != std::string_view::npos || s.find("/*") != std::string_view::npos)
        return true;
    for (char c : s)
        if (!isUnquotedChar(c))
            return true;
    return false;
}

void writeString(std::string_view s, Buffer &out, char quote = '"')
{
    if (quote == '"' && !needsQuotes(s)) {
        out.append(s);
        return;
    }
    out.push(quote);
    for (char c : s) {
        auto u = static_cast<unsigned char>(c);
        if (c == quote) {
            out.push('\\');
            out.push(c);
            continue;
        }
        switch (c) {
        case '\\': out.append("\\\\"); continue;
        case '\n': out.append("\\n"); continue;
        case '\t': out.append("\\t"); continue;
        case '\r': out.append("\\r"); continue;
        default: break;
        }
        if (u < 0x20 || u == 0x7F) {
            // Other control characters as octal, which every reader knows.
            const char octal[] = {'\\', char('0' + (u >> 6)), char('0' + ((u >> 3) & 7)), char('0' + (u & 7))};
            out.append(octal, 4);
        } else {
            // UTF-8 as it is: the text is UTF-8.
            out.push(c);
        }
    }
    out.push(quote);
}

void writeData(const Node &n, Buffer &out)
{
    static constexpr char kHex[] = "0123456789abcdef";
    out.push('<');
    for (uint32_t k = 0; k < n.size; ++k) {
        // A space after every four bytes keeps long data readable.
        if (k != 0 && k % 4 == 0)
            out.push(' ');
        auto b = static_cast<unsigned char>(n.bytes[k]);
        out.push(kHex[b >> 4]);
        out.push(kHex[b & 15]);
    }
    out.push('>');
}

void writeValue(const Node &n, size_t depth, Buffer &out)
{
    switch (n.type) {
    case Type::String:
        writeString(n.text(), out);
        return;
    case Type::Data:
        writeData(n, out);
        return;
    case Type::Array:
        if (n.size == 0) {
            out.append("()");
            return;
        }
        out.append("(\n");
        for (uint32_t k = 0; k < n.size; ++k) {
            out.fill('\t', depth + 1);
            writeValue(n.items[k], depth + 1, out);
            out.append(k + 1 < n.size ? ",\n" : "\n");
        }
        out.fill('\t', depth);
        out.push(')');
        return;
    case Type::Dict:
        if (n.size == 0) {
            out.append("{}");
            return;
        }
        out.append("{\n");
        for (uint32_t k = 0; k < n.size; ++k) {
            out.fill('\t', depth + 1);
            writeString(n.items[2 * size_t(k)].text(), out);
            out.append(" = ");
            writeValue(n.items[2 * size_t(k) + 1], depth + 1, out);
            out.append(";\n");
        }
        out.fill('\t', depth);
        out.push('}');
        return;
    default:
        // fits() has refused every other kind before writing began.
        return;
    }
}

}  // namespace

bool writeOpenStep(const Node &root, Buffer &out, std::string &error)
{
    if (!fits(root, Fit::OpenStep, error))
        return false;
    const size_t before = out.size();
    // A string alone at the top is the whole text, which is read in the
    // form it looks like: "42", true or a text in double quotes as JSON,
    // one that begins "bplist" as binary. In single quotes, which only the
    // old-style form has, it reads back as the same string.
    if (root.type == Type::String &&
        (needsQuotes(root.text()) || decideTextForm(root.text(), true, false) != TextForm::OpenStep))
        writeString(root.text(), out, '\'');
    else
        writeValue(root, 0, out);
    out.push('\n');
    if (out.size() - before > size_t(INT32_MAX)) {
        error = "The property list is too large to write.";
        return false;
    }
    return true;
}

}  // namespace kestrune
