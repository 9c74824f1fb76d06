// The standard XML text of a property list.
#pragma once

#include <string_view>

#include "buffer.h"
#include "pieces.h"
#include "values.h"

namespace kestrune {

// Appends the whole document to out. Returns false, leaving out incomplete,
// when the text would exceed what an int32_t length can count or the tree
// holds a date that has no XML form. Throws std::bad_alloc.
bool writeXml(const Node &root, Buffer &out);

// Writes the same text to sink in pieces (a large list's parts by several
// threads at once) and sets length to its size. Returns false for the same
// reasons, or when the sink refused a piece.
bool writeXml(const Node &root, PieceSink &sink, size_t &length);

// The length of s once written as the text of a string or key, with its
// markup and control characters as references.
size_t escapedLength(std::string_view s);

// The bytes of the document around the root value: declaration, DOCTYPE,
// <plist> and </plist>.
size_t xmlDocumentOverhead();

}  // namespace kestrune
