/*
 * Turns one edited value into the XML element text for it, and reads typed text into a value where
 * the type needs it. Strings and keys are only escaped, but numbers are parsed and written anew,
 * so the result has one spelling however it was typed. Functions that can refuse their input
 * return an empty optional instead of a partly read value.
 */
#include "ElementText.h"

#include <QTimeZone>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

std::string XmlEscaped(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    std::string out;
    out.reserve(size_t(utf8.size()));
    for (char c : utf8) {
        // Where char is signed, a UTF-8 byte such as 0xC3 is negative and would pass the < 0x20
        // test below; the unsigned value keeps multi-byte characters whole.
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        // Escaped so that "]]>" cannot occur, which XML forbids in element content.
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

// The number is written back from its parsed value: " +007 " gives 7 and "-0" gives 0.
std::optional<std::string> IntegerElement(const QString &typed)
{
    const std::string s = typed.trimmed().toStdString();
    if (s.empty())
        return std::nullopt;
    const char *first = s.data(), *last = s.data() + s.size();
    if (s[0] == '-') {
        int64_t v = 0;
        auto r = std::from_chars(first, last, v);
        // Both checks count: ec catches overflow, and ptr catches a tail, as in "12abc", where
        // parsing stops after 12.
        if (r.ec != std::errc() || r.ptr != last)
            return std::nullopt;
        return "<integer>" + std::to_string(v) + "</integer>";
    }
    // std::from_chars takes no leading plus, so it is skipped here; a plus alone leaves an empty
    // range and is refused.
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
    return "<real>" + ShortestReal(v) + "</real>";
}

std::string ShortestReal(double value)
{
    if (std::isinf(value))
        return value > 0 ? "inf" : "-inf";
    // The shortest form of any double fits well within 64 characters, so the error code needs no
    // check; to_chars writes no terminating zero, hence w.ptr below.
    char buf[64];
    auto w = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, w.ptr);
}

std::optional<std::string> DateElement(const QDateTime &when)
{
    // Converted before the year is checked: 9999-12-31T23:30 at -01:00 falls in year 10000 in UTC
    // and is refused.
    const QDateTime utc = when.toUTC();
    if (!utc.isValid() || utc.date().year() < 1 || utc.date().year() > 9999)
        return std::nullopt;
    // Always four digits of year, which QDateTime does not pad below 1000.
    const QDate d = utc.date();
    const QTime t = utc.time();
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02dZ", d.year(), d.month(), d.day(), t.hour(),
                  t.minute(), t.second());
    return "<date>" + std::string(buf) + "</date>";
}

std::optional<QDateTime> ParseDate(const QString &typed)
{
    QDateTime when = QDateTime::fromString(typed.trimmed(), Qt::ISODate);
    if (!when.isValid())
        return std::nullopt;
    // A time without a zone is read as UTC, the only zone a list knows.
    if (when.timeSpec() == Qt::LocalTime)
        when.setTimeZone(QTimeZone::utc());
    return when.toUTC();
}

std::string DataElement(const QByteArray &bytes)
{
    return "<data>" + bytes.toBase64().toStdString() + "</data>";
}
