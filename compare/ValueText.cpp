/*
 * Writes a value as one line of text by walking it depth first and appending to a single string
 * that the whole recursion shares. Scalars go through a helper for their type or are written in
 * place, and containers call back into the same walk for their children. Nothing clears the
 * string, so a caller can put its own words before the value.
 */
#include "ValueText.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace {

void AppendReal(double value, std::string &out)
{
    // Handled before the suffix test below, which would otherwise turn these into "nan.0" and
    // "inf.0".
    if (std::isnan(value)) {
        out += "nan";
        return;
    }
    if (std::isinf(value)) {
        out += value < 0 ? "-inf" : "inf";
        return;
    }
    char buffer[64];
    // Without a format argument to_chars gives the shortest digits that read back as the same
    // double, so 1.0 comes out as "1" and gets ".0" below, while 1e22 comes out as "1e+22" and
    // stays.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    const std::string_view text(buffer, size_t(result.ptr - buffer));
    out += text;
    if (text.find_first_of(".e") == std::string_view::npos)
        out += ".0";
}

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
void CivilFromDays(int64_t z, int64_t &year, unsigned &month, unsigned &day)
{
    // Moves day 0 to 0000-03-01, so a leap day falls at the end of a counted year. 1970-01-01
    // becomes 719468: era 4, day 135080 of the era, year 369 of it, day 306 of that year, month 10
    // counted from March, which is January 1.
    z += 719468;
    // An era is 400 years, 146097 days. Division truncates toward zero, so a negative z is shifted
    // first to round down and keep doe from going negative.
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = doy - (153 * mp + 2) / 5 + 1;
    month = mp < 10 ? mp + 3 : mp - 9;
    // January and February close the March-based year, so they belong to the next calendar year:
    // 369 + 1600 + 1 = 1970.
    year = int64_t(yoe) + era * 400 + (month <= 2);
}

void AppendDate(double since2001, std::string &out)
{
    // The bound keeps the conversion to int64_t below in range; other values are shown as a raw
    // number, such as date(nan).
    if (!std::isfinite(since2001) || std::fabs(since2001) > 1e15) {
        out += "date(";
        AppendReal(since2001, out);
        out += ')';
        return;
    }
    // Rounding down keeps the fraction positive before 2001 too: -0.25 is whole second -1 plus
    // .75, shown as 2000-12-31T23:59:59.75Z.
    const double whole = std::floor(since2001);
    const int64_t seconds = int64_t(whole) + 978307200;  // 2001-01-01 in Unix time
    // Rounds down before 1970 as well: second -1 gives day -1 and inDay 86399, which is 23:59:59.
    const int64_t days = (seconds >= 0 ? seconds : seconds - 86399) / 86400;
    const int64_t inDay = seconds - days * 86400;
    int64_t year;
    unsigned month, day;
    CivilFromDays(days, year, month, day);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04lld-%02u-%02uT%02lld:%02lld:%02lld", static_cast<long long>(year),
                  month, day, static_cast<long long>(inDay / 3600), static_cast<long long>(inDay / 60 % 60),
                  static_cast<long long>(inDay % 60));
    out += buffer;
    // Only a binary list carries a part of a second; show it to the
    // microsecond, which is as far as anyone dates a file.
    const long micros = std::lround((since2001 - whole) * 1e6);
    if (micros > 0 && micros < 1000000) {
        std::snprintf(buffer, sizeof buffer, ".%06ld", micros);
        std::string fraction(buffer);
        // Stops before the dot, since micros above 0 leaves a nonzero digit among the six: 750000
        // becomes ".75".
        while (fraction.back() == '0')
            fraction.pop_back();
        out += fraction;
    }
    out += 'Z';
}

}  // namespace

void AppendQuoted(const char *bytes, int32_t length, std::string &out)
{
    out += '"';
    for (int32_t i = 0; i < length; ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20 || c == 0x7F) {
                char buffer[8];
                std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
                out += buffer;
            } else {
                out += char(c);
            }
        }
    }
    out += '"';
}

void AppendValueText(const CWalkApi &api, KsNodeRef node, std::string &out)
{
    switch (api.NodeGetType(node)) {
    case KS_TYPE_STRING: {
        int32_t length = 0;
        const auto *bytes = reinterpret_cast<const char *>(api.NodeGetBytes(node, &length));
        AppendQuoted(bytes, length, out);
        break;
    }
    case KS_TYPE_INTEGER:
    case KS_TYPE_UID: {
        int64_t value = 0;
        KsBoolean isUnsigned = 0;
        api.NodeGetInteger(node, &value, &isUnsigned);
        const bool uid = api.NodeGetType(node) == KS_TYPE_UID;
        if (uid)
            out += "uid(";
        // The same 64 bits read two ways: all ones is 18446744073709551615 when unsigned and -1
        // otherwise.
        out += isUnsigned ? std::to_string(uint64_t(value)) : std::to_string(value);
        if (uid)
            out += ')';
        break;
    }
    case KS_TYPE_REAL: {
        double value = 0;
        api.NodeGetDouble(node, &value);
        AppendReal(value, out);
        break;
    }
    case KS_TYPE_DATE: {
        double value = 0;
        api.NodeGetDouble(node, &value);
        AppendDate(value, out);
        break;
    }
    case KS_TYPE_DATA: {
        int32_t length = 0;
        const uint8_t *bytes = api.NodeGetBytes(node, &length);
        static const char digits[] = "0123456789abcdef";
        out += '<';
        for (int32_t i = 0; i < length; ++i) {
            out += digits[bytes[i] >> 4];
            out += digits[bytes[i] & 15];
        }
        out += '>';
        break;
    }
    case KS_TYPE_BOOLEAN:
        out += api.NodeGetBoolean(node) ? "true" : "false";
        break;
    case KS_TYPE_ARRAY: {
        out += '[';
        const int32_t count = api.NodeGetCount(node);
        for (int32_t i = 0; i < count; ++i) {
            if (i)
                out += ", ";
            AppendValueText(api, api.NodeGetChild(node, i), out);
        }
        out += ']';
        break;
    }
    case KS_TYPE_DICTIONARY: {
        out += '{';
        const int32_t count = api.NodeGetCount(node);
        // Entries keep their stored order, so two dictionaries that compare equal can give
        // different text.
        for (int32_t i = 0; i < count; ++i) {
            if (i)
                out += ", ";
            int32_t length = 0;
            const char *key = api.NodeGetKey(node, i, &length);
            AppendQuoted(key, length, out);
            out += ": ";
            AppendValueText(api, api.NodeGetChild(node, i), out);
        }
        out += '}';
        break;
    }
    default:
        out += '?';
    }
}

std::string ValueText(const CWalkApi &api, KsNodeRef node)
{
    std::string out;
    AppendValueText(api, node, out);
    return out;
}
