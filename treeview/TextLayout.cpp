/*
 * Measures the white space around an element in a text and works out what to cut or rewrite so
 * that the lines keep their layout. Positions are byte offsets. Most results are views into the
 * caller's text, valid only as long as it is; only the re-indenting builds a new string.
 */
#include "TextLayout.h"

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool IsSpace(char c)
{
    return IsBlank(c) || c == '\n' || c == '\r';
}

}  // namespace

std::string_view SpaceBefore(std::string_view text, int32_t pos)
{
    size_t at = std::min(size_t(pos), text.size());
    const size_t end = at;
    while (at > 0 && IsSpace(text[at - 1]))
        --at;
    return text.substr(at, end - at);
}

// Keeps only the last line break and what follows it: "\n\n  " gives "\n  ". A CR before the LF
// stays with it, and space without a break comes back whole.
std::string_view LineStartOf(std::string_view space)
{
    size_t at = space.rfind('\n');
    if (at == std::string_view::npos)
        return space;
    if (at > 0 && space[at - 1] == '\r')
        --at;
    return space.substr(at);
}

std::optional<std::string_view> IndentAt(std::string_view text, int32_t pos)
{
    size_t at = std::min(size_t(pos), text.size());
    const size_t end = at;
    while (at > 0 && IsBlank(text[at - 1]))
        --at;
    // Something other than blanks stands before pos on its line, so there is no indentation; an
    // empty view instead means pos is at the line's start.
    if (at > 0 && text[at - 1] != '\n')
        return std::nullopt;
    return text.substr(at, end - at);
}

std::optional<std::string_view> LastLineIndent(std::string_view element)
{
    const size_t lineStart = element.rfind('\n');
    if (lineStart == std::string_view::npos)
        return std::nullopt;
    size_t at = lineStart + 1;
    while (at < element.size() && IsBlank(element[at]))
        ++at;
    return element.substr(lineStart + 1, at - lineStart - 1);
}

std::string_view LineBreakAt(std::string_view text, int32_t pos)
{
    const size_t at = text.find('\n', std::min(size_t(pos), text.size()));
    return at != std::string_view::npos && at > 0 && text[at - 1] == '\r' ? std::string_view("\r\n")
                                                                           : std::string_view("\n");
}

// Expects 0 <= start <= end <= text.size(), as nothing is clamped here. In "a\n  <x/>\n b" the
// range 4..8 grows to 2..9, which leaves "a\n b".
CByteRange RemovalRange(std::string_view text, int32_t start, int32_t end)
{
    size_t from = size_t(start);
    while (from > 0 && IsBlank(text[from - 1]))
        --from;
    size_t to = size_t(end);
    while (to < text.size() && IsBlank(text[to]))
        ++to;
    const bool lineStart = from == 0 || text[from - 1] == '\n';
    const bool lineEnd = to == text.size() || text[to] == '\n' || text[to] == '\r';
    if (lineStart && lineEnd) {
        // The whole line with its break, so no empty line is left behind.
        if (to < text.size() && text[to] == '\r')
            ++to;
        if (to < text.size() && text[to] == '\n')
            ++to;
        return {int32_t(from), int32_t(to)};
    }
    if (lineStart)
        return {start, int32_t(to)};  // the line's indentation stays for what follows
    // Only the blanks before go, so those after still part the neighbours: "a <x/> b" becomes "a
    // b".
    return {int32_t(from), end};
}

// The first line is never changed. The literal ranges count from the element's start and must be
// in ascending order, because next only moves forward.
std::string Reindented(std::string_view element, const std::vector<CByteRange> &literal, std::string_view from,
                       std::string_view to)
{
    if (from == to || element.find('\n') == std::string_view::npos)
        return std::string(element);
    std::string out;
    out.reserve(element.size());
    size_t copied = 0;
    size_t next = 0;  // the first literal range that may still hold a line start
    for (size_t nl = element.find('\n'); nl != std::string_view::npos; nl = element.find('\n', nl + 1)) {
        const auto lineStart = int32_t(nl + 1);
        while (next < literal.size() && literal[next].second <= lineStart)
            ++next;
        if (next < literal.size() && literal[next].first < lineStart)
            continue;  // inside a string: its line breaks are its value
        // A line that does not begin with the old indentation stays as it is; deeper lines keep
        // what they have beyond it.
        if (element.substr(size_t(lineStart)).substr(0, from.size()) != from)
            continue;
        out.append(element.substr(copied, size_t(lineStart) - copied));
        out.append(to);
        copied = size_t(lineStart) + from.size();
    }
    out.append(element.substr(copied));
    return out;
}
