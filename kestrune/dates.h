// Dates are seconds since 2001-01-01T00:00:00Z. Their XML form is
// YYYY-MM-DDTHH:MM:SSZ in UTC, so only years 1 to 9999 can be written, and
// only whole seconds.
#pragma once

#include <string_view>

namespace kestrune {

// True when the date has an XML form: finite, from year 1 through 9999.
bool isWritableDate(double seconds);

// Writes exactly 20 characters (no NUL); the fraction of a second is dropped,
// rounding towards the past. seconds must be writable.
void formatDate(double seconds, char *out);

enum class DateParse { Ok, Malformed, OutOfRange };

// Reads YYYY-MM-DDTHH:MM:SS (the year may have fewer digits), an optional
// fraction of a second, and Z. A date is OutOfRange unless its value, once
// the fraction is added and rounded to a double, is writable.
DateParse parseDate(std::string_view text, double &seconds);

}  // namespace kestrune
