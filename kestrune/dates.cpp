/*
 * Converts between seconds counted from 2001-01-01 UTC and the text form of a date, by way of a
 * day count and a proleptic Gregorian year, month and day. Formatting splits the seconds into
 * whole days and a remainder; parsing checks the shape of the text, then the range of its fields,
 * then the resulting double. Both directions use the same epoch constant, and parsing ends with
 * the range test that formatting requires of its input.
 */
#include "dates.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

namespace kestrune {

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date.
constexpr int64_t daysFromCivil(int64_t y, unsigned m, unsigned d)
{
    // January and February count as the last months of the year before, so a leap day falls at the
    // very end of a year.
    y -= m <= 2;
    // Division truncates towards zero, so negative years are shifted first to round down: y = -1
    // gives era -1 and yoe 399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Months run from March = 0, and (153 * mp + 2) / 5 is the number of days before month mp:
    // April is 1, and 155 / 5 = 31.
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

struct Civil {
    int64_t year;
    unsigned month, day;
};

constexpr Civil civilFromDays(int64_t z)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes the leap days out before dividing by 365. The last day of an era, 146096, becomes
    // 146096 - 100 + 4 - 1 = 145999 and gives year 399; dividing it directly would give 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t y = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return {y + (m <= 2), m, d};
}

constexpr int64_t kEpochDays = daysFromCivil(2001, 1, 1);
constexpr double kFirst = double((daysFromCivil(1, 1, 1) - kEpochDays) * 86400);
constexpr double kEnd = double((daysFromCivil(10000, 1, 1) - kEpochDays) * 86400);

bool isLeap(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

unsigned daysInMonth(int64_t y, unsigned m)
{
    static constexpr unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeap(y) ? 29 : days[m - 1];
}

void put2(char *out, unsigned v)
{
    out[0] = char('0' + v / 10);
    out[1] = char('0' + v % 10);
}

bool digits(std::string_view s, size_t at, size_t count, unsigned &value)
{
    value = 0;
    for (size_t k = 0; k < count; ++k) {
        char c = s[at + k];
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + unsigned(c - '0');
    }
    return true;
}

}  // namespace

bool isWritableDate(double seconds)
{
    return std::isfinite(seconds) && seconds >= kFirst && seconds < kEnd;
}

void formatDate(double seconds, char *out)
{
    // Floor, not a cast alone: -0.5 must become -1, the last second of 2000, and not 0.
    const auto whole = static_cast<int64_t>(std::floor(seconds));
    int64_t days = whole / 86400, rem = whole % 86400;
    // For times before 2001 the remainder comes out negative. A whole of -1 gives day 0 and
    // remainder -1, corrected to day -1 and 86399, which is 2000-12-31T23:59:59.
    if (rem < 0) {
        rem += 86400;
        days -= 1;
    }
    Civil c = civilFromDays(days + kEpochDays);
    auto y = static_cast<unsigned>(c.year);
    put2(out, y / 100);
    put2(out + 2, y % 100);
    out[4] = '-';
    put2(out + 5, c.month);
    out[7] = '-';
    put2(out + 8, c.day);
    out[10] = 'T';
    put2(out + 11, unsigned(rem / 3600));
    out[13] = ':';
    put2(out + 14, unsigned(rem / 60 % 60));
    out[16] = ':';
    put2(out + 17, unsigned(rem % 60));
    out[19] = 'Z';
}

DateParse parseDate(std::string_view text, double &seconds)
{
    // YYYY-MM-DDTHH:MM:SS[.fff]Z. Some writers leave the year unpadded
    // ("1-01-01T..."), so one to four year digits are read.
    size_t dash = text.find('-');
    if (dash == std::string_view::npos || dash < 1 || dash > 4)
        return DateParse::Malformed;
    // The check above keeps dash between 1 and 4, so the subtraction cannot wrap. With the year
    // padded to four digits, the other fields sit at fixed offsets.
    std::string padded(4 - dash, '0');
    padded += text;
    std::string_view s = padded;
    if (s.size() < 20 || s[4] != '-' || s[7] != '-' || s[10] != 'T' || s[13] != ':' ||
        s[16] != ':' || s.back() != 'Z')
        return DateParse::Malformed;
    unsigned year, month, day, hour, minute, second;
    if (!digits(s, 0, 4, year) || !digits(s, 5, 2, month) || !digits(s, 8, 2, day) ||
        !digits(s, 11, 2, hour) || !digits(s, 14, 2, minute) || !digits(s, 17, 2, second))
        return DateParse::Malformed;
    double fraction = 0;
    if (s.size() > 20) {
        std::string_view f = s.substr(19, s.size() - 20);
        if (f.size() < 2 || f[0] != '.')
            return DateParse::Malformed;
        for (char c : f.substr(1))
            if (c < '0' || c > '9')
                return DateParse::Malformed;
        std::string frac = "0";
        frac += f;
        // A fraction too small for a double leaves the variable at 0.
        std::from_chars(frac.data(), frac.data() + frac.size(), fraction);
    }
    // The month is tested before daysInMonth() uses it as an array index. A leap second, written
    // as 60, is out of range.
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) ||
        hour > 23 || minute > 59 || second > 59)
        return DateParse::OutOfRange;
    int64_t days = daysFromCivil(year, month, day) - kEpochDays;
    const double value = double(days * 86400 + hour * 3600 + minute * 60 + second) + fraction;
    // The fraction can round the sum up into the next second: a date whose
    // text says 9999-12-31T23:59:59.99999999 becomes year 10000, which no
    // writer could give back. The check comes after the rounding.
    if (!isWritableDate(value))
        return DateParse::OutOfRange;
    seconds = value;
    return DateParse::Ok;
}

}  // namespace kestrune
