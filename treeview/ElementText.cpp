#include "ElementText.h"

#include <charconv>
#include <cmath>
#include <limits>

std::string XmlEscaped(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    std::string out;
    out.reserve(size_t(utf8.size()));
    for (char c : utf8) {
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default:
            // A CR would read back as LF and other control characters are
            // refused by XML, so they go as references, as the runtime writes them.
            if (u < 0x20 && c != '\n' && c != '\t')
                out += "&#" + std::to_string(u) + ";";
            else
                out += c;
        }
    }
    return out;
}

std::string StringElement(const QString &text)
{
    return "<string>" + XmlEscaped(text) + "</string>";
}

std::string KeyElement(const QString &key)
{
    return "<key>" + XmlEscaped(key) + "</key>";
}

std::string BooleanElement(bool value)
{
    return value ? "<true/>" : "<false/>";
}

std::optional<std::string> IntegerElement(const QString &typed)
{
    const std::string s = typed.trimmed().toStdString();
    if (s.empty())
        return std::nullopt;
    const char *first = s.data(), *last = s.data() + s.size();
    if (s[0] == '-') {
        int64_t v = 0;
        auto r = std::from_chars(first, last, v);
        if (r.ec != std::errc() || r.ptr != last)
            return std::nullopt;
        return "<integer>" + std::to_string(v) + "</integer>";
    }
    if (s[0] == '+')
        ++first;
    uint64_t v = 0;
    auto r = std::from_chars(first, last, v);
    if (first == last || r.ec != std::errc() || r.ptr != last)
        return std::nullopt;
    return "<integer>" + std::to_string(v) + "</integer>";
}

std::optional<std::string> RealElement(const QString &typed)
{
    const std::string s = typed.trimmed().toStdString();
    double v = 0;
    const char *first = s.data(), *last = s.data() + s.size();
    if (!s.empty() && s[0] == '+')
        ++first;
    auto r = std::from_chars(first, last, v);
    if (first == last || r.ec != std::errc() || r.ptr != last || std::isnan(v))
        return std::nullopt;
    if (std::isinf(v))
        return std::string(v > 0 ? "<real>inf</real>" : "<real>-inf</real>");
    char buf[64];
    // The shortest text that reads back as the same double.
    auto w = std::to_chars(buf, buf + sizeof buf, v);
    return "<real>" + std::string(buf, w.ptr) + "</real>";
}
