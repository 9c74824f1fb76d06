// Parses the old-style text form of a property list: { key = value; },
// ( a, b ), <hex data>, quoted and unquoted strings, comments.
#pragma once

#include <string>
#include <string_view>

#include "values.h"

namespace kestrune {

// Builds the list in doc.root; the form holds only strings, data, arrays
// and dictionaries. A text that is a dictionary's entries without the
// braces (key = value; ...) is read as that dictionary. Strings may point
// into text, so the caller keeps text alive for as long as doc. On failure
// returns false with a message naming the line, the column and the fault.
// Throws std::bad_alloc.
bool readOpenStep(std::string_view text, Document &doc, std::string &error);

}  // namespace kestrune
