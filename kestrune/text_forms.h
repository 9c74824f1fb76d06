// The text forms beside XML: which one a text is in, and the checks that
// tell whether a list fits a form before anything of it is written.
#pragma once

#include <string>
#include <string_view>

#include "values.h"

namespace kestrune {

enum class TextForm { Xml, OpenStep, Json };

// Tells the forms apart by their first significant characters: JSON is an
// object (a string key followed by ':') or an array at the top; the
// old-style form is a comment, '{', '(', a quoted or unquoted string or
// <hex data>; anything else is left to the XML reader and its messages.
// Binary lists are recognised before this is asked; a start of their
// header cut short ("bpl") goes to the XML reader, which refuses it.
TextForm sniffTextForm(std::string_view text);

// The form's name and what of a list it can hold. fits() returns false with
// a message naming the first value (in document order) the form cannot
// hold and where it is, as a path of keys and indexes from the root
// ("/items/2/count"; '~' and '/' in a key written "~0" and "~1").
enum class Fit { OpenStep, Json, JsonEncoded };
bool fits(const Node &root, Fit form, std::string &error);

// The path segment of a key, escaped as above.
std::string pathSegment(std::string_view key);

}  // namespace kestrune
