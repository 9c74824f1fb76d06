// Reads the runtime's English messages back into faults (faults.h). The
// tables follow the messages' shapes: a place ("XML error at line 3,
// column 7: ..."), then what was wrong, where '%' stands for a value.
#include "faults.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <span>
#include <vector>

namespace kestrune {

namespace {

// Matches text against pattern, '%' standing for one or more characters
// (the shortest that lets the rest match); the holes' texts go to holes.
bool match(std::string_view pattern, std::string_view text, std::vector<std::string_view> &holes)
{
    // Splits the pattern at its first '%': the part before it must match exactly, and the part
    // after it is matched by recursion against what is left. With the pattern "expected %, found
    // %" and the text "expected ',', found 'x'", the first hole grows to three characters, ','
    // with its quotes, before the rest fits; the second takes 'x' with its quotes.
    const size_t hole = pattern.find('%');
    if (hole == std::string_view::npos)
        return pattern == text;
    // A text shorter than the fixed part compares unequal here, so past this line text has at
    // least hole characters and the substr calls below cannot throw.
    if (text.substr(0, hole) != pattern.substr(0, hole))
        return false;
    const std::string_view rest = pattern.substr(hole + 1);
    const size_t count = holes.size();
    // Starting one past hole is what keeps a hole from being empty. So "the file is truncated%"
    // does not match the bare "the file is truncated", which needs a row of its own.
    for (size_t end = hole + 1; end <= text.size(); ++end) {
        // Drops this hole's previous, shorter try, so that holes keeps one entry for each '%', in
        // the pattern's order.
        holes.resize(count);
        holes.push_back(text.substr(hole, end - hole));
        if (match(rest, text.substr(end), holes))
            return true;
    }
    holes.resize(count);
    return false;
}

// One row of a message table. The first row that matches wins, so a narrow pattern must stand
// before a wider one that also fits: "expected a key (a string), found %" has to precede "expected
// %, found %", which would otherwise claim the same text.
struct Kind {
    int32_t code;
    const char *pattern;
    // Which holes are the value and the second value (0 for none).
    int value = 0;
    // Holes are numbered from 1 in the pattern's order, and the two may be swapped: a message that
    // names the folder before the reason uses 2 and 1, so that value is still the reason. Neither
    // may exceed the number of '%' in its pattern, since readKind indexes holes with it directly.
    int value2 = 0;
};

// What went wrong in a text or a binary list, after its place.
constexpr Kind kWhat[] = {
    {KS_FAULT_INVALID_UTF8, "invalid UTF-8"},
    {KS_FAULT_TOO_DEEP, "nesting deeper than % levels", 1},
    {KS_FAULT_TEXT_TOO_LARGE, "its XML text would be far larger than the %"},
    {KS_FAULT_DUPLICATE_KEY, "duplicate key %", 1},
    {KS_FAULT_STRING_TOO_LONG, "string too long"},
    {KS_FAULT_DATA_TOO_LONG, "data too long"},
    {KS_FAULT_CONTAINER_TOO_LONG, "array too long"},
    {KS_FAULT_CONTAINER_TOO_LONG, "dictionary too long"},
    {KS_FAULT_CONTAINER_TOO_LONG, "object too long"},
    {KS_FAULT_CONTAINER_TOO_LONG, "too many entries"},
    {KS_FAULT_TEXT_AFTER_END, "text after the end of the %"},
    {KS_FAULT_NO_LIST, "the document is empty"},
    {KS_FAULT_NO_LIST, "the document contains no property list"},
    {KS_FAULT_NO_LIST, "the text contains no property list"},
    {KS_FAULT_NO_LIST, "<plist> contains no value"},
    {KS_FAULT_MORE_THAN_ONE_VALUE, "more than one top-level value"},
    {KS_FAULT_STRING_NOT_CLOSED, "the string is not closed"},
    {KS_FAULT_COMMENT_NOT_CLOSED, "the comment is not closed"},
    {KS_FAULT_DATA_NOT_CLOSED, "the data is not closed with '>'"},
    {KS_FAULT_DICTIONARY_NOT_CLOSED, "unexpected end of the text: the dictionary is not closed %"},
    {KS_FAULT_ARRAY_NOT_CLOSED, "unexpected end of the text: the array is not closed %"},
    {KS_FAULT_UNEXPECTED_END, "unexpected end of the %"},
    {KS_FAULT_EXPECTED_KEY, "expected a key (a string), found %", 1},
    {KS_FAULT_EXPECTED_KEY, "expected <key> in <dict>, found <%>", 1},
    {KS_FAULT_MALFORMED_DATA, "expected a hex digit or '>' in data, found %"},
    {KS_FAULT_UNEXPECTED_CHARACTER, "expected %, found %", 2},
    {KS_FAULT_BAD_ESCAPE, "\\U%"},
    {KS_FAULT_BAD_ESCAPE, "\\u%"},
    {KS_FAULT_BAD_ESCAPE, "unknown escape %"},
    {KS_FAULT_BAD_ESCAPE, "octal escape above %"},
    {KS_FAULT_CONTROL_CHARACTER, "a control character inside a string%"},
    {KS_FAULT_MALFORMED_NUMBER, "a number %"},
    {KS_FAULT_MALFORMED_NUMBER, "malformed number"},
    {KS_FAULT_MALFORMED_INTEGER, "malformed integer %", 1},
    {KS_FAULT_INTEGER_OUT_OF_RANGE, "integer out of range %", 1},
    {KS_FAULT_INTEGER_OUT_OF_RANGE, "integer out of range"},
    {KS_FAULT_INTEGER_OUT_OF_RANGE, "integer outside the 64-bit range"},
    {KS_FAULT_MALFORMED_REAL, "malformed real %", 1},
    {KS_FAULT_REAL_OUT_OF_RANGE, "real out of range %", 1},
    {KS_FAULT_REAL_OUT_OF_RANGE, "number beyond the range of a double"},
    {KS_FAULT_MALFORMED_DATE, "malformed date % (expected %)", 1},
    {KS_FAULT_DATE_OUT_OF_RANGE, "date out of range (years 1 to 9999)"},
    {KS_FAULT_DATE_OUT_OF_RANGE, "date out of range %", 1},
    {KS_FAULT_MALFORMED_DATA, "malformed base64 data"},
    {KS_FAULT_MALFORMED_DATA, "data with an odd number of hex digits"},
    {KS_FAULT_NULL, "null has no property-list form"},
    {KS_FAULT_KEY_WITHOUT_VALUE, "key % has no value", 1},
    {KS_FAULT_KEY_NOT_STRING, "a dictionary key is not a string"},
    {KS_FAULT_MALFORMED_TAG, "malformed tag <%>", 1},
    {KS_FAULT_MALFORMED_TAG, "malformed tag"},
    {KS_FAULT_MALFORMED_END_TAG, "malformed end tag"},
    {KS_FAULT_MALFORMED_ATTRIBUTE, "malformed attribute in <%>", 1},
    {KS_FAULT_MALFORMED_DECLARATION, "malformed DOCTYPE"},
    {KS_FAULT_MALFORMED_DECLARATION, "a second DOCTYPE"},
    {KS_FAULT_MALFORMED_DECLARATION, "unexpected markup declaration"},
    {KS_FAULT_MISMATCHED_END_TAG, "mismatched end tag </%>, expected </%>", 1, 2},
    {KS_FAULT_BAD_ENTITY, "malformed entity reference"},
    {KS_FAULT_BAD_ENTITY, "undefined entity %", 1},
    {KS_FAULT_BAD_ENTITY, "invalid character reference %", 1},
    {KS_FAULT_UNKNOWN_ELEMENT, "unknown element <%>", 1},
    {KS_FAULT_MISPLACED_ELEMENT, "unexpected element <%> inside <%>", 1, 2},
    {KS_FAULT_MISPLACED_ELEMENT, "<%> outside a <%>", 1},
    {KS_FAULT_MISPLACED_ELEMENT, "<%> inside a value", 1},
    {KS_FAULT_MISPLACED_TEXT, "unexpected text inside <%>", 0, 1},
    {KS_FAULT_MISPLACED_TEXT, "text outside elements"},
    {KS_FAULT_NOT_BINARY, "not a binary property list"},
    {KS_FAULT_TRUNCATED, "the file is truncated%"},
    {KS_FAULT_TRUNCATED, "the file is truncated"},
    {KS_FAULT_UNSUPPORTED_VERSION, "unsupported version %", 1},
    {KS_FAULT_BAD_TRAILER, "bad trailer: %"},
    {KS_FAULT_DAMAGED_OBJECT, "offset % out of range"},
    {KS_FAULT_DAMAGED_OBJECT, "reference % out of range"},
    {KS_FAULT_DAMAGED_OBJECT, "extends past the end of the object data"},
    {KS_FAULT_DAMAGED_OBJECT, "malformed length %"},
    {KS_FAULT_DAMAGED_OBJECT, "negative length"},
    {KS_FAULT_UNSUPPORTED_OBJECT, "unsupported object type %", 1},
    {KS_FAULT_UNSUPPORTED_OBJECT, "% of unsupported size (marker %)", 2},
    {KS_FAULT_BAD_STRING, "non-ASCII byte in an ASCII string"},
    {KS_FAULT_BAD_STRING, "invalid UTF-16 %"},
    {KS_FAULT_UID_OUT_OF_RANGE, "UID out of range"},
    {KS_FAULT_REFERENCE_LOOP, "a reference loops back to an object that contains it"},
};

// Whole messages outside any text.
constexpr Kind kWhole[] = {
    {KS_FAULT_OUT_OF_MEMORY, "Out of memory."},
    {KS_FAULT_EMPTY, "The file is empty."},
    {KS_FAULT_INPUT_TOO_LARGE, "The file is too large: a property list is read from at most % bytes.", 1},
    {KS_FAULT_OUTPUT_TOO_LARGE, "The property list is too large to write."},
    {KS_FAULT_WRITE_UNDONE, "Could not write the file: %. It was left as it was.", 1},
    {KS_FAULT_WRITE_KEPT, "Could not write the file: %. Its previous contents are kept in %.", 1, 2},
    {KS_FAULT_WRITE, "Could not write the file: %.", 1},
    {KS_FAULT_READ, "Could not read the file: %.", 1},
    {KS_FAULT_ATTRIBUTES_NOT_KEPT,
     "Could not keep the file's access list and extended attributes on its new contents: %. The file was left as it was.",
     1},
    {KS_FAULT_NO_RECOVERY_COPY, "Could not keep a copy of the file in % before writing over it: %.", 2, 1},
    {KS_FAULT_NO_RECOVERY_COPY, "Could not keep a copy of the file (there is no cache folder) before writing over it: %.", 1},
    {KS_FAULT_NO_FORM, "Not a property list: it begins with %, which starts none of its forms (binary, XML, JSON or old-style text).", 1},
    {KS_FAULT_MISUSE, "The stream is not open for %."},
    {KS_FAULT_MISUSE, "The length to read is negative."},
    {KS_FAULT_MISUSE, "No % was given."},
    {KS_FAULT_MISUSE, "No % were given."},
    {KS_FAULT_MISUSE, "Unknown serialisation code %."},
};

// Ties the opening of a reader's message to the format that reader handles.
struct TextPlace {
    int32_t format;
    const char *pattern;
};

// Each pattern needs its three holes in this order: line, column, then the text to look up in
// kWhat. The last hole must reach the closing full stop, so full stops inside a quoted key stay
// part of it.
constexpr TextPlace kTextPlaces[] = {
    {KS_FORMAT_XML, "XML error at line %, column %: %."},
    {KS_FORMAT_JSON, "JSON error at line %, column %: %."},
    {KS_FORMAT_OPENSTEP, "Old-style text error at line %, column %: %."},
};

// What a text form cannot hold, as the message names it.
struct Unfit {
    const char *words;
    // The fixed word that becomes the fault's value, in place of the message's English phrase.
    const char *token;
};

// Rows are compared for equality with the whole phrase, not as patterns, so their order does not
// matter.
constexpr Unfit kUnfit[] = {
    {"the integer", "integer"},
    {"the real number NaN", "NaN"},
    {"the real number infinity", "infinity"},
    {"the real number", "real"},
    {"the boolean", "boolean"},
    {"the date (outside the years 1 to 9999)", "date-range"},
    {"the date", "date"},
    {"the data", "data"},
    {"the UID", "UID"},
    {"the value", "value"},
};

// Accepts text only when all of it is a decimal number that fits an int32_t. "12" gives 12, while
// "12a" and 3000000000 give 0, so 0 can also mean that no number could be read.
int32_t number(std::string_view text)
{
    int32_t n = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
    return error == std::errc() && end == text.data() + text.size() ? n : 0;
}

// A value as the message quotes it, the quotes taken off.
std::string unquoted(std::string_view s)
{
    // Only one pair is taken off, and only when both ends carry the same mark. The size check
    // matters for a lone quote, whose first and last character are the same one.
    if (s.size() >= 2 && ((s.front() == '"' && s.back() == '"') || (s.front() == '\'' && s.back() == '\'')))
        s = s.substr(1, s.size() - 2);
    return std::string(s);
}

// The error number whose system text the message carries, as digits; the
// text itself when none has it.
std::string errorNumber(std::string_view text)
{
    // Works only while strerror gives the same wording as when the message was made, so both must
    // run under the same locale. "No such file or directory" comes back as "2", the number of
    // ENOENT. If several numbers share a text, the lowest wins.
    for (int code = 1; code < 256; ++code)
        if (text == std::strerror(code))
            return std::to_string(code);
    return std::string(text);
}

// A character the message could not show ("a control character") has no
// value to name.
Fault &withCharacter(Fault &fault)
{
    if ((fault.code == KS_FAULT_UNEXPECTED_CHARACTER || fault.code == KS_FAULT_EXPECTED_KEY) &&
        fault.value.starts_with("a "))
        fault.value.clear();
    return fault;
}

bool readKind(std::span<const Kind> kinds, std::string_view text, Fault &fault)
{
    std::vector<std::string_view> holes;
    // Order decides here. "Could not write the file: %." would also match a message ending in "It
    // was left as it was.", and would take that sentence into the value, so the longer patterns
    // come first in kWhole. When no row matches, fault stays as it was.
    for (const Kind &kind : kinds) {
        holes.clear();
        if (!match(kind.pattern, text, holes))
            continue;
        fault.code = kind.code;
        // 0 means that the row names no hole, hence the shift by one when indexing.
        if (kind.value)
            fault.value = unquoted(holes[size_t(kind.value) - 1]);
        if (kind.value2)
            fault.value2 = unquoted(holes[size_t(kind.value2) - 1]);
        return true;
    }
    return false;
}

}  // namespace

// Tries the message shapes in turn: the text forms with line and column, the binary form, the two
// "cannot hold" forms, then the whole messages. A message that fits none of them comes back as a
// default Fault.
Fault faultOf(std::string_view message)
{
    Fault fault;
    std::vector<std::string_view> holes;
    for (const TextPlace &place : kTextPlaces) {
        holes.clear();
        if (match(place.pattern, message, holes)) {
            fault.format = place.format;
            fault.line = number(holes[0]);
            fault.column = number(holes[1]);
            // The result is ignored on purpose of the rule that a place is worth keeping: unknown
            // wording still yields the format, line and column, only with the default code.
            readKind(kWhat, holes[2], fault);
            return withCharacter(fault);
        }
    }
    holes.clear();
    if (match("Binary property list error: %.", message, holes)) {
        fault.format = KS_FORMAT_BINARY;
        std::string_view what = holes[0];
        std::vector<std::string_view> object;
        // The object number is optional. "object 12: offset 900 out of range" gives object 12 and
        // leaves "offset 900 out of range" for kWhat; without the prefix the whole text is looked
        // up.
        if (match("object %: %", what, object)) {
            fault.object = number(object[0]);
            what = object[1];
        }
        readKind(kWhat, what, fault);
        return withCharacter(fault);
    }
    holes.clear();
    // Must be tried before "% cannot hold % at %." below, which this message also fits: there "the
    // string" would be looked up in kUnfit, not found, and the path and value would be lost.
    if (match("An XML file cannot hold the string at %: it holds %, which XML 1.0 allows in no form, so other programs would refuse the file.",
              message, holes)) {
        fault.code = KS_FAULT_XML_FORBIDS;
        fault.format = KS_FORMAT_XML;
        // The root is reported as an empty path, here and in the next form.
        fault.path = holes[0] == "the root" ? std::string() : std::string(holes[0]);
        fault.value = std::string(holes[1]);
        return fault;
    }
    holes.clear();
    if (match("% cannot hold % at %.", message, holes)) {
        const std::string_view form = holes[0];
        std::string_view path = holes[2];
        // This hint follows the path inside the last hole, so it is cut off before the path is
        // stored. The size test leaves at least one character of path.
        const std::string_view choice = " (unless dates and data are written as strings)";
        if (path.size() > choice.size() && path.substr(path.size() - choice.size()) == choice)
            path.remove_suffix(choice.size());
        for (const Unfit &unfit : kUnfit) {
            if (holes[1] != unfit.words)
                continue;
            fault.code = KS_FAULT_CANNOT_HOLD;
            // Only the exact word JSON selects that format; any other name in the first hole
            // counts as old-style text.
            fault.format = form == "JSON" ? KS_FORMAT_JSON : KS_FORMAT_OPENSTEP;
            fault.path = path == "the root" ? std::string() : std::string(path);
            fault.value = unfit.token;
            return fault;
        }
        // The sentence had the right shape but names something not in kUnfit, so the default fault
        // is returned without trying kWhole.
        return fault;
    }
    if (readKind(kWhole, message, fault)) {
        const bool systemError = fault.code == KS_FAULT_READ || fault.code == KS_FAULT_WRITE ||
                                 fault.code == KS_FAULT_WRITE_UNDONE || fault.code == KS_FAULT_WRITE_KEPT ||
                                 fault.code == KS_FAULT_NO_RECOVERY_COPY || fault.code == KS_FAULT_ATTRIBUTES_NOT_KEPT;
        // In these messages value is the system's reason, which is turned into an error number
        // where one is known. Other values, such as the byte limit of a file that is too large,
        // stay as they are, and so does value2, which holds a place and not a reason.
        if (systemError)
            fault.value = errorNumber(fault.value);
    }
    return fault;
}

// Overwrites *error without releasing what it held, so a caller that reuses the variable must
// release the old object first. If the error object cannot be made, *error becomes null and
// nothing is thrown; the failure then shows only in the caller's return value.
void setError(KsStringRef *error, std::string message)
{
    if (error == nullptr)
        return;
    try {
        *error = new ErrorObject(std::move(message));
    } catch (...) {
        *error = nullptr;
    }
}

}  // namespace kestrune

// Gives the fault behind an error string. On failure it returns 0 and leaves out untouched.
extern "C" KsBoolean KsErrorGetFault(KsStringRef error, KsFault *out)
{
    // The cast gives null both for a null handle and for an ordinary string, so only objects made
    // by setError's type carry a fault.
    const auto *object = dynamic_cast<const kestrune::ErrorObject *>(error);
    if (object == nullptr || out == nullptr)
        return 0;
    // f is a reference into the error object, not a copy, because the c_str() pointers stored in
    // out point at its strings. They stay valid only while the caller keeps that object, and must
    // not be freed.
    const kestrune::Fault &f = object->fault;
    *out = KsFault{f.code, f.format, f.line, f.column, f.object, f.path.c_str(), f.value.c_str(), f.value2.c_str()};
    return 1;
}
