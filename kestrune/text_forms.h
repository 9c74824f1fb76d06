// The text forms beside XML: which one a text is in, and the checks that
// tell whether a list fits a form before anything of it is written.
#pragma once

#include <string>
#include <string_view>

#include "values.h"

namespace kestrune {

// Which reader a text goes to, decided in one place for the runtime and
// for the program that asks it (KsPropertyListGetFormOfText):
//   Binary    the "bplist" header;
//   Json      a file named .json, an array at the top, or an object whose
//             first key is followed by ':';
//   JsonOrOpenStep  what may be either (a string, number, true, false or
//             null at the top, or '{' without a JSON key): JSON when it
//             reads as JSON, else the old-style form, so whatever the JSON
//             writer writes reads back as JSON;
//   OpenStep  a comment, '(', a single quote, an unquoted string's
//             character, or <hex data>;
//   Xml       '<' and a tag, and what is left to the XML reader's messages
//             (nothing but blanks, or a start of "bplist" cut short);
//   Junk      a first character that starts none of the forms;
//   Undecided only for a part of a text (complete false) that does not
//             settle it: blanks so far, "<" and hex digits so far, a start
//             of "bplist".
enum class TextForm { Binary, Xml, OpenStep, Json, JsonOrOpenStep, Junk, Undecided };
TextForm decideTextForm(std::string_view text, bool complete, bool namedJson);
// Whether a path's last part ends in ".json", in any case.
bool isJsonName(std::string_view path);
// The message for a text decideTextForm calls Junk.
std::string junkMessage(std::string_view text);

// The form's name and what of a list it can hold. fits() returns false with
// a message naming the first value (in document order) the form cannot
// hold and where it is, as a path of keys and indexes from the root
// ("/items/2/count"; '~' and '/' in a key written "~0" and "~1").
// XmlFile: the XML text as a file for other readers, which XML 1.0 lets
// hold no string or key with U+0000 to U+0008, U+000B, U+000C, U+000E to
// U+001F, U+FFFE or U+FFFF, in any form (this runtime's own text writes
// them as character references, and reads them back).
enum class Fit { OpenStep, Json, JsonEncoded, XmlFile };
bool fits(const Node &root, Fit form, std::string &error);

// The first character of s that an XML 1.0 file cannot hold, or -1.
long firstXmlForbidden(std::string_view s);

// The path segment of a key, escaped as above.
std::string pathSegment(std::string_view key);

}  // namespace kestrune
