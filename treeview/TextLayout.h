#pragma once
// How a tree edit lays out what it puts into the text: it copies the white
// space its neighbours use, so a new, moved or deleted entry leaves the text
// looking as if its author had typed it. Only the bytes around the places
// involved are looked at, never the whole text.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A byte range of a text, start included, end not.
using CByteRange = std::pair<int32_t, int32_t>;

// The run of white space (blanks, tabs, line breaks) just before pos.
std::string_view SpaceBefore(std::string_view text, int32_t pos);
// Of such a run, the part that starts a new line: the last line break (with
// a CR before it) and the indentation after it; the whole run when it holds
// no line break.
std::string_view LineStartOf(std::string_view space);
// The indentation of the line in which pos stands, when only blanks and tabs
// come before pos on that line.
std::optional<std::string_view> IndentAt(std::string_view text, int32_t pos);
// The blanks and tabs that begin the last line of element, when element spans
// lines; nothing for an element on one line.
std::optional<std::string_view> LastLineIndent(std::string_view element);
// The line break the text uses: CRLF when the line of pos ends so, else LF.
std::string_view LineBreakAt(std::string_view text, int32_t pos);
// What to remove to take out the entry start..end: its whole line when it
// stands alone on it, else the entry and the blanks before it.
CByteRange RemovalRange(std::string_view text, int32_t start, int32_t end);
// element with every line that begins with from made to begin with to,
// except the lines that start inside one of literal (relative to element,
// sorted, not overlapping): the text of a string or key is its value.
std::string Reindented(std::string_view element, const std::vector<CByteRange> &literal, std::string_view from,
                       std::string_view to);
