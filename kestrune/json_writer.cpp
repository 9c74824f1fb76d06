/*
 * Turns a node tree into indented JSON, appended to the caller's buffer. fits() first decides
 * whether the list can be expressed in the chosen mode, so the recursive writer behind it has no
 * way to report an error and relies on that answer. The size limit is tested once the text is
 * complete. Scalars are formatted straight into the buffer where possible: ensure() provides the
 * room and advance() takes in what was written.
 */
#include "json_writer.h"

#include <charconv>
#include <climits>

#include "base64.h"
#include "dates.h"
#include "text_forms.h"

namespace kestrune {

namespace {

class JsonWriter {
public:
    explicit JsonWriter(Buffer &out) : out_(out) {}

    void value(const Node &n, size_t depth)
    {
        switch (n.type) {
        case Type::String:
            string(n.text());
            return;
        case Type::Integer: {
            // The longest 64-bit integers, such as -9223372036854775808, take 20 characters, so
            // to_chars has enough room.
            char *o = out_.ensure(24);
            auto r = n.isUnsigned ? std::to_chars(o, o + 24, n.u) : std::to_chars(o, o + 24, n.i);
            out_.advance(size_t(r.ptr - o));
            return;
        }
        case Type::Real:
            real(n.d);
            return;
        case Type::Boolean:
            out_.append(n.i ? "true" : "false");
            return;
        case Type::Date: {
            char text[20];
            formatDate(n.d, text);
            // The length is passed explicitly because formatDate() writes no terminating NUL.
            string(std::string_view(text, 20));
            return;
        }
        case Type::Data: {
            const size_t length = base64Length(n.size);
            out_.push('"');
            // Bypasses string(), since the base64 alphabet holds nothing that JSON must escape.
            base64Encode(reinterpret_cast<const unsigned char *>(n.bytes), n.size, out_.ensure(length));
            out_.advance(length);
            out_.push('"');
            return;
        }
        case Type::Uid: {
            out_.append("{\"CF$UID\": ");
            char *o = out_.ensure(24);
            out_.advance(size_t(std::to_chars(o, o + 24, n.u).ptr - o));
            out_.push('}');
            return;
        }
        case Type::Array:
        case Type::Dict:
            container(n, depth);
            return;
        }
    }

private:
    void container(const Node &n, size_t depth)
    {
        const bool dict = n.type == Type::Dict;
        if (n.size == 0) {
            out_.append(dict ? "{}" : "[]");
            return;
        }
        out_.append(dict ? "{\n" : "[\n");
        for (uint32_t k = 0; k < n.size; ++k) {
            // depth is the container's own level: at depth 0 the entries are indented by two
            // spaces and the closing bracket by none.
            out_.fill(' ', 2 * (depth + 1));
            if (dict) {
                // size counts pairs, with key k at 2k and its value at 2k + 1. The index is
                // widened first so that doubling it cannot wrap in 32 bits.
                string(n.items[2 * size_t(k)].text());
                out_.append(": ");
                value(n.items[2 * size_t(k) + 1], depth + 1);
            } else {
                value(n.items[k], depth + 1);
            }
            out_.append(k + 1 < n.size ? ",\n" : "\n");
        }
        out_.fill(' ', 2 * depth);
        out_.push(dict ? '}' : ']');
    }

    void string(std::string_view s)
    {
        static constexpr char kHex[] = "0123456789abcdef";
        out_.push('"');
        for (char c : s) {
            auto u = static_cast<unsigned char>(c);
            switch (c) {
            case '"': out_.append("\\\""); continue;
            case '\\': out_.append("\\\\"); continue;
            case '\n': out_.append("\\n"); continue;
            case '\t': out_.append("\\t"); continue;
            case '\r': out_.append("\\r"); continue;
            case '\b': out_.append("\\b"); continue;
            case '\f': out_.append("\\f"); continue;
            default: break;
            }
            if (u < 0x20) {
                const char escape[] = {'\\', 'u', '0', '0', kHex[u >> 4], kHex[u & 15]};
                out_.append(escape, 6);
            } else {
                out_.push(c);
            }
        }
        out_.push('"');
    }

    // Shortest text that reads back to the same double; a '.' or an
    // exponent keeps it a real when read back.
    void real(double d)
    {
        // The longest shortest form of a double has 24 characters, as in -2.2250738585072014e-308.
        char text[32];
        auto r = std::to_chars(text, text + sizeof text, d);
        std::string_view s(text, size_t(r.ptr - text));
        out_.append(s);
        // 100.0 comes out as 100, which would read back as an integer, so it gets its .0 here;
        // 1e+100 already has an exponent.
        if (s.find_first_of(".e") == std::string_view::npos)
            out_.append(".0");
    }

    Buffer &out_;
};

}  // namespace

bool writeJson(const Node &root, bool encoded, Buffer &out, std::string &error)
{
    if (!fits(root, encoded ? Fit::JsonEncoded : Fit::Json, error))
        return false;
    // out may already hold other text, and the limit applies only to what is added here.
    const size_t before = out.size();
    JsonWriter(out).value(root, 0);
    out.push('\n');
    if (out.size() - before > size_t(INT32_MAX)) {
        error = "The property list is too large to write.";
        return false;
    }
    return true;
}

}  // namespace kestrune
