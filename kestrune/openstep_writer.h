// Writes the old-style text form of a property list.
#pragma once

#include <string>

#include "buffer.h"
#include "values.h"

namespace kestrune {

// Appends the list's text to out: dictionaries in their key order, strings
// unquoted where the form allows, data as <hex>, tabs for indentation, a
// newline at the end. Returns false with a message when the list holds what
// the form cannot (see fits() in text_forms.h; nothing is written then) or
// the text would exceed what an int32_t length can count (out is then
// incomplete). Throws
// std::bad_alloc.
bool writeOpenStep(const Node &root, Buffer &out, std::string &error);

}  // namespace kestrune
