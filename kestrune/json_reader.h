// Parses a property list from JSON (RFC 8259).
#pragma once

#include <string>
#include <string_view>

#include "values.h"

namespace kestrune {

// Builds the list in doc.root: objects become dictionaries (keys in the
// text's order, a repeated key refused), arrays arrays, strings strings,
// true and false booleans, numbers without a fraction or exponent
// integers (refused outside the 64-bit range), other numbers reals
// (refused beyond a double's range; below it they are zero). null has no
// property-list form and is refused. {"CF$UID": n} with n a non-negative
// integer is a UID, as in XML. Strings may point into text, so the caller
// keeps text alive for as long as doc. On failure returns false with a
// message naming the line, the column and the fault. Throws std::bad_alloc.
bool readJson(std::string_view text, Document &doc, std::string &error);

}  // namespace kestrune
