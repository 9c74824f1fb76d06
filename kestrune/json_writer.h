// Writes a property list as JSON.
#pragma once

#include <string>

#include "buffer.h"
#include "values.h"

namespace kestrune {

// Appends the list's JSON text to out, indented by two spaces, ending in a
// newline. Dictionaries keep their key order; reals are written in their
// shortest form that reads back to the same double, always with a '.' or
// an exponent, so they read back as reals; a UID is {"CF$UID": n}. With
// encoded false, dates and data are refused; with it true, a date is its
// ISO 8601 text (YYYY-MM-DDTHH:MM:SSZ, whole seconds) and data its base64
// text, both read back as strings. Returns false with a message when the
// list holds what JSON cannot (see fits() in text_forms.h; nothing is
// written then) or the text would exceed what an int32_t length can count
// (out is then incomplete). Throws std::bad_alloc.
bool writeJson(const Node &root, bool encoded, Buffer &out, std::string &error);

}  // namespace kestrune
