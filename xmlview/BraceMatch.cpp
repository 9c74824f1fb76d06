/*
 * Finds the partner of a bracket by copying one bounded stretch of the editor's text with its
 * styles and walking through it, counting nesting. Only the copy is walked, so the cost depends on
 * the stretch and not on the whole document.
 */
#include "BraceMatch.h"

#include <Qsci/qsciscintillabase.h>

#include <vector>

namespace {
using Sci = QsciScintillaBase;

char opposite(char c)
{
    // The NUL result marks a character that is no bracket, and the caller stops on it.
    switch (c) {
    case '(': return ')';
    case ')': return '(';
    case '[': return ']';
    case ']': return '[';
    case '{': return '}';
    case '}': return '{';
    case '<': return '>';
    case '>': return '<';
    default: return '\0';
    }
}

struct TextRange {
    long cpMin;
    long cpMax;
    char *text;
};
} // namespace

long MatchBraceWithin(const QsciScintillaBase *editor, long position, long from, long to)
{
    const long length = editor->SendScintilla(Sci::SCI_GETLENGTH);
    if (position < 0 || position >= length)
        return -1;
    const char brace = static_cast<char>(editor->SendScintilla(Sci::SCI_GETCHARAT, static_cast<unsigned long>(position)));
    const char seek = opposite(brace);
    if (!seek)
        return -1;
    const bool forwards = brace == '(' || brace == '[' || brace == '{' || brace == '<';
    // The stretch runs from a up to but not including b, and the bracket is always at one end.
    // From an opening bracket at 10 with to = 50 it is 10 to 50, and from is ignored; from a
    // closing one at 10 with from = 4 it is 4 to 11, and to is ignored.
    const long a = forwards ? position : std::max(0L, from);
    const long b = forwards ? std::min(length, to) : position + 1;
    // A partner needs a second position. This also catches limits on the wrong side of the
    // bracket, whose negative length would become a huge buffer size.
    if (b - a < 2)
        return -1;
    // Characters and styles of the stretch at once, in pairs.
    std::vector<char> styled(size_t(2 * (b - a) + 2));
    TextRange range{a, b, styled.data()};
    editor->SendScintilla(Sci::SCI_GETSTYLEDTEXT, 0UL, &range);
    const auto charAt = [&](long p) { return styled[size_t(2 * (p - a))]; };
    const auto styleAt = [&](long p) { return styled[size_t(2 * (p - a) + 1)]; };
    const char braceStyle = styleAt(position);
    int depth = 1;
    const long step = forwards ? 1 : -1;
    // Bytes of characters outside ASCII are never brackets, so stepping by
    // byte meets the same brackets as stepping by character.
    for (long p = position + step; p >= a && p < b; p += step) {
        // A bracket in another style, such as one inside a comment, does not count towards the
        // nesting.
        if (styleAt(p) != braceStyle)
            continue;
        const char c = charAt(p);
        // From the first character of (a(b)c) the depth goes 1, 2, 1, 0, and the position of the
        // last character, 6 further on, is returned.
        if (c == brace)
            ++depth;
        else if (c == seek && --depth == 0)
            return p;
    }
    return -1;
}
