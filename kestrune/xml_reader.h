// Parses the XML text of a property list.
#pragma once

#include <string>
#include <string_view>

#include "text_ranges.h"
#include "values.h"

namespace kestrune {

// Builds the list in doc.root. Strings may point into text, so the caller
// keeps text alive for as long as doc (Document::keep). On failure returns
// false with a message naming the line, the column and the fault. Throws
// std::bad_alloc. With ranges, the place of every value in text is recorded
// there as well (for a view that edits the text element by element), and
// every string is copied into doc: such a text is an editor's, which
// changes, and a copy of all of it would cost more than its strings.
bool readXml(std::string_view text, Document &doc, std::string &error, TextRanges *ranges = nullptr);

// Whether readXml would read text, with the same message when not, keeping
// no tree: only the containers still open and strings that needed decoding
// take memory. Throws std::bad_alloc.
bool checkXml(std::string_view text, std::string &error);

// What checkXml finds out besides its verdict, for a text that is to be
// saved as it is: whether its root element is <plist>, and whether a string
// or key holds what an XML 1.0 file cannot (firstXmlForbidden()).
struct XmlFileFacts {
    bool plistRoot = false;
    bool forbidden = false;
};
bool checkXml(std::string_view text, std::string &error, XmlFileFacts &facts);

}  // namespace kestrune
