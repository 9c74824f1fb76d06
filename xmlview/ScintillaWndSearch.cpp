// The editor window's search: finding, replacing and the selection they
// work on, kept apart from the window's set-up and loading.
//
// Plain texts are searched by our own search over the component's buffer
// (TextSearch.h): its own search reads one character at a time and folds
// only ASCII letters. Regular expressions stay the component's, with its
// syntax and its \1 groups, searched a chunk of lines at a time so that a
// long search shows progress and stops on Esc.
#include "ScintillaWnd.h"

#include "LongOperation.h"
#include "MemoryGuard.h"
#include "ResourceManager.h"
#include "TextSearch.h"
#include "resource.h"

#include <Qsci/qsciscintillabase.h>

#include <QSignalBlocker>

#include <algorithm>
#include <cstring>
#include <functional>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Sci = QsciScintillaBase;

// The component's structure for SCI_GETTEXTRANGE.
struct TextRange {
    struct Range {
        long cpMin;
        long cpMax;
    };
    Range chrg;
    char *lpstrText;
};

struct Span {
    long start;
    long end;
};

// A regular-expression search covers about this many bytes of whole lines
// per call to the component; between calls progress shows and Esc is seen.
constexpr long kRegExpChunk = 1L << 20;
// Backwards, the chunks start small (the match is often near) and grow.
constexpr long kFirstBackChunk = 64L * 1024;
constexpr long kLargestBackChunk = 4L << 20;

// What a Replace All has replaced so far. When the component runs out of
// memory half way, its text takes no more changes, not even the undo that
// puts it back, and may hold the replacement under way half done; from
// this and that text the text before the Replace All is put together.
class CReplacementLog {
public:
    explicit CReplacementLog(long lengthBefore) : m_nLengthBefore(lengthBefore) {}

    // A replacement of original, at start in the text as it is now, begins.
    void Begin(long start, std::string_view original)
    {
        m_entries.push_back({start, -1, m_originals.size(), original.size()});
        m_originals.append(original);
    }
    // ... and has put length bytes there. Allocates nothing.
    void Done(long length) { m_entries.back().length = length; }
    bool AnyDone() const { return !m_entries.empty() && m_entries.front().length >= 0; }

    // The text before the first replacement, from now, the text as the
    // component holds it.
    std::string Before(std::string_view now) const
    {
        std::string before;
        before.reserve(static_cast<std::size_t>(m_nLengthBefore));
        long at = 0;      // in now
        long shift = 0;   // what the replacements done so far added
        for (const Entry &entry : m_entries) {
            before.append(now.substr(static_cast<std::size_t>(at), static_cast<std::size_t>(entry.start - at)));
            before.append(m_originals, entry.original, entry.originalLength);
            if (entry.length < 0) {
                // Whatever became of the replacement under way, the text
                // after its match is the last bytes of now, as they were.
                const long after = m_nLengthBefore - (entry.start - shift + long(entry.originalLength));
                if (after < 0 || after > long(now.size()))
                    return std::string(now);
                before.append(now.substr(now.size() - std::size_t(after)));
                return before;
            }
            at = entry.start + entry.length;
            shift += entry.length - long(entry.originalLength);
        }
        before.append(now.substr(static_cast<std::size_t>(std::min(at, long(now.size())))));
        return before;
    }

private:
    struct Entry {
        long start;
        long length;  // -1 while under way
        std::size_t original;
        std::size_t originalLength;
    };
    long m_nLengthBefore;
    std::vector<Entry> m_entries;
    std::string m_originals;  // the replaced bytes, one after the other
};

// One search or replacement over the component's text with one set of
// search flags.
class CEditorSearch {
public:
    CEditorSearch(Sci *editor, int flags, CLongOperation &progress)
        : m_pEditor(editor), m_nFlags(flags), m_progress(progress)
    {
    }

    // The first (forwards) or last match of at least one character lying
    // wholly in [from, to); none when there is none or the user cancelled.
    std::optional<Span> Find(const char *text, long from, long to, bool forward)
    {
        if (RegExp())
            return forward ? RegExpFirst(text, from, to) : RegExpLast(text, from, to);
        return Plain(CTextPattern(text, MatchCase()), from, to, forward);
    }

    bool IsMatch(const char *text, long start, long end)
    {
        if (end <= start)
            return false;
        if (RegExp()) {
            const auto match = RegExpAt(text, start, end);
            return match && match->start == start && match->end == end;
        }
        const CTextPattern pattern(text, MatchCase());
        const auto length = static_cast<std::size_t>(end - start);
        if (length < pattern.MinMatchLength() || length > pattern.MaxMatchLength())
            return false;
        const std::string bytes = Copy(start, end);
        return pattern.MatchAt(bytes.data(), bytes.size()) == length && IsWord(start, end);
    }

    // Every match from start to bound() (which moves as the text changes),
    // match by match, so what lies between them, bookmarks included, stays.
    int ReplaceAll(const char *findText, const char *replaceText, long start,
                   const std::function<long()> &bound, CReplacementLog &log)
    {
        return RegExp() ? ReplaceAllRegExp(findText, replaceText, start, bound, log)
                        : ReplaceAllPlain(findText, replaceText, start, bound, log);
    }

private:
    long Send(unsigned int msg, unsigned long wParam = 0, long lParam = 0) const
    {
        return m_pEditor->SendScintilla(msg, wParam, lParam);
    }
    long Send(unsigned int msg, unsigned long wParam, void *lParam) const
    {
        return m_pEditor->SendScintilla(msg, wParam, lParam);
    }
    long Send(unsigned int msg, unsigned long wParam, const char *lParam) const
    {
        return m_pEditor->SendScintilla(msg, wParam, lParam);
    }
    bool RegExp() const { return (m_nFlags & CScintillaWnd::kFindRegExp) != 0; }
    bool MatchCase() const { return (m_nFlags & CScintillaWnd::kFindMatchCase) != 0; }
    bool WholeWord() const { return (m_nFlags & CScintillaWnd::kFindWholeWord) != 0; }
    bool IsWord(long start, long end) const
    {
        return !WholeWord() || Send(Sci::SCI_ISRANGEWORD, static_cast<unsigned long>(start), end) != 0;
    }
    bool Step(long done, long total) { return m_progress.Step(total > 0 ? double(done) / double(total) : 1.0); }

public:
    // A copy of [start, end), read without moving the component's gap.
    static std::string Copy(Sci *editor, long start, long end)
    {
        std::string bytes(static_cast<std::size_t>(end - start) + 1, '\0');
        TextRange range{{start, end}, bytes.data()};
        editor->SendScintilla(Sci::SCI_GETTEXTRANGE, 0, &range);
        bytes.pop_back();
        return bytes;
    }

private:
    std::string Copy(long start, long end) const { return Copy(m_pEditor, start, end); }

    // The component keeps its text in two runs with a gap between them,
    // where the last edit was. A run is searched where it lies; a range
    // across the gap is searched run by run, plus a copy of the few bytes
    // around the gap for the matches that span it. Asking for a pointer
    // across the gap would move megabytes to close it.
    std::optional<Span> Plain(const CTextPattern &pattern, long from, long to, bool forward)
    {
        if (to - from < static_cast<long>(pattern.MinMatchLength()))
            return std::nullopt;
        const long gap = Send(Sci::SCI_GETGAPPOSITION);
        if (gap <= from || gap >= to)
            return InRun(pattern, from, to, forward);
        const long overlap = std::min(gap - from, static_cast<long>(pattern.MaxMatchLength()) - 1);
        if (forward) {
            // A match starting before the bytes copied around the gap lies
            // wholly before the gap.
            if (auto hit = InRun(pattern, from, gap, true); hit && hit->start < gap - overlap)
                return hit;
            if (auto hit = AroundGap(pattern, gap, overlap, to, true))
                return hit;
            return InRun(pattern, gap, to, true);
        }
        if (auto hit = InRun(pattern, gap, to, false))
            return hit;
        if (auto hit = AroundGap(pattern, gap, overlap, to, false))
            return hit;
        return InRun(pattern, from, gap, false);
    }

    std::optional<Span> InRun(const CTextPattern &pattern, long from, long to, bool forward) const
    {
        if (to - from < static_cast<long>(pattern.MinMatchLength()))
            return std::nullopt;
        const auto size = static_cast<std::size_t>(to - from);
        const auto *data = reinterpret_cast<const char *>(
            Send(Sci::SCI_GETRANGEPOINTER, static_cast<unsigned long>(from), static_cast<long>(size)));
        CTextPattern::Accept accept;
        if (WholeWord())
            accept = [this, from](std::size_t offset, std::size_t length) {
                return IsWord(from + static_cast<long>(offset), from + static_cast<long>(offset + length));
            };
        const auto match = forward ? pattern.First(data, size, accept) : pattern.Last(data, size, accept);
        if (!match)
            return std::nullopt;
        const long start = from + static_cast<long>(match->offset);
        return Span{start, start + static_cast<long>(match->length)};
    }

    // The matches that start in the overlap bytes before the gap, each as
    // long as a match can be.
    std::optional<Span> AroundGap(const CTextPattern &pattern, long gap, long overlap, long to, bool forward) const
    {
        if (overlap <= 0)
            return std::nullopt;
        const long from = gap - overlap;
        const long longest = static_cast<long>(pattern.MaxMatchLength());
        const std::string bytes = Copy(from, std::min(to, gap + longest - 1));
        const CTextPattern::Accept accept = [this, from, overlap](std::size_t offset, std::size_t length) {
            return static_cast<long>(offset) < overlap
                   && IsWord(from + static_cast<long>(offset), from + static_cast<long>(offset + length));
        };
        const auto match = forward ? pattern.First(bytes.data(), bytes.size(), accept)
                                   : pattern.Last(bytes.data(), bytes.size(), accept);
        if (!match)
            return std::nullopt;
        const long start = from + static_cast<long>(match->offset);
        return Span{start, start + static_cast<long>(match->length)};
    }

    // The component's regular-expression search of [from, to]: the first
    // match, one of no characters too.
    std::optional<Span> RegExpAt(const char *text, long from, long to) const
    {
        // Groups are written ( ), as users of regular expressions expect;
        // the component otherwise takes them literally and groups \( \).
        // \1 in a replacement still names the first group.
        Send(Sci::SCI_SETSEARCHFLAGS, static_cast<unsigned long>(m_nFlags | Sci::SCFIND_POSIX));
        Send(Sci::SCI_SETTARGETSTART, static_cast<unsigned long>(from));
        Send(Sci::SCI_SETTARGETEND, static_cast<unsigned long>(to));
        const long found = Send(Sci::SCI_SEARCHINTARGET, std::strlen(text), text);
        if (found < 0)
            return std::nullopt;
        return Span{found, Send(Sci::SCI_GETTARGETEND)};
    }

    // The end of the line holding position, or to when that comes first.
    // The component matches a regular expression within one line, so
    // chunks of whole lines find what one search of the whole range would.
    long ChunkEnd(long position, long to) const
    {
        if (position >= to)
            return to;
        const long line = Send(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(position));
        return std::min(to, Send(Sci::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line)));
    }
    long NextLineStart(long position) const
    {
        const long line = Send(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(position));
        return Send(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line + 1));
    }
    long After(long position) const
    {
        return Send(Sci::SCI_POSITIONAFTER, static_cast<unsigned long>(position));
    }

    std::optional<Span> RegExpFirst(const char *text, long from, long to)
    {
        for (long chunkStart = from; chunkStart < to;) {
            const long chunkEnd = ChunkEnd(chunkStart + kRegExpChunk, to);
            for (long at = chunkStart;;) {
                const auto match = RegExpAt(text, at, chunkEnd);
                if (!match)
                    break;
                if (match->end > match->start)
                    return match;
                // A match of nothing is passed over, one character on.
                if (match->start >= chunkEnd)
                    break;
                at = After(match->start);
                if (!Step(at - from, to - from))
                    return std::nullopt;
            }
            if (chunkEnd >= to)
                break;
            chunkStart = NextLineStart(chunkEnd);
            if (!Step(chunkStart - from, to - from))
                return std::nullopt;
        }
        return std::nullopt;
    }

    // The component's own backward search can end on a match of nothing
    // after a longer one on the same line. Each chunk is searched forwards
    // instead and its last match taken: backwards steps through the same
    // matches as forwards does, in reverse.
    std::optional<Span> RegExpLast(const char *text, long from, long to)
    {
        long chunk = kFirstBackChunk;
        for (long chunkEnd = to; chunkEnd > from;) {
            const long lineStart = Send(Sci::SCI_POSITIONFROMLINE,
                                        static_cast<unsigned long>(Send(Sci::SCI_LINEFROMPOSITION,
                                                                        static_cast<unsigned long>(std::max(from, chunkEnd - chunk)))));
            const long chunkStart = std::max(from, lineStart);
            std::optional<Span> last;
            for (long at = chunkStart; at <= chunkEnd;) {
                const auto match = RegExpAt(text, at, chunkEnd);
                if (!match)
                    break;
                if (match->end > match->start) {
                    last = match;
                    at = match->end;
                } else if (match->start >= chunkEnd) {
                    break;
                } else {
                    at = After(match->start);
                }
                if (!Step(to - chunkEnd, to - from))
                    return std::nullopt;
            }
            if (last)
                return last;
            chunkEnd = chunkStart;
            chunk = std::min(chunk * 2, kLargestBackChunk);
            if (!Step(to - chunkEnd, to - from))
                return std::nullopt;
        }
        return std::nullopt;
    }

    int ReplaceAllPlain(const char *findText, const char *replaceText, long start, const std::function<long()> &bound,
                        CReplacementLog &log)
    {
        const CTextPattern pattern(findText, MatchCase());
        const auto replaceLength = std::strlen(replaceText);
        int count = 0;
        long end = bound();
        for (long at = start;;) {
            const auto match = Plain(pattern, at, end, true);
            if (!match)
                break;
            log.Begin(match->start, Copy(match->start, match->end));
            Send(Sci::SCI_SETTARGETSTART, static_cast<unsigned long>(match->start));
            Send(Sci::SCI_SETTARGETEND, static_cast<unsigned long>(match->end));
            log.Done(Send(Sci::SCI_REPLACETARGET, replaceLength, replaceText));
            ++count;
            // The replacement is not searched again.
            at = match->start + static_cast<long>(replaceLength);
            end = bound();
            if (!Step(at - start, end - start))
                break;
        }
        return count;
    }

    int ReplaceAllRegExp(const char *findText, const char *replaceText, long start, const std::function<long()> &bound,
                         CReplacementLog &log)
    {
        const auto replaceLength = std::strlen(replaceText);
        int count = 0;
        long end = bound();
        // Bytes of the bounded range not yet searched. Every round must
        // shrink it, which is what makes the loop end whatever the pattern
        // matches.
        long unsearched = end - start + 1;
        for (long at = start; at < end;) {
            const long chunkEnd = ChunkEnd(at + kRegExpChunk, end);
            const auto match = RegExpAt(findText, at, chunkEnd);
            // A match at the very end of the range is outside it.
            if (!match || match->start >= end) {
                if (chunkEnd >= end)
                    break;
                at = NextLineStart(chunkEnd);
                unsearched = end - at;
                if (!Step(at - start, end - start))
                    break;
                continue;
            }
            const long matchLength = match->end - match->start;
            long next = match->start;
            // An empty match replaced by nothing would change nothing: it is
            // not a replacement and is not counted.
            if (matchLength > 0 || replaceLength > 0) {
                // The replacement goes right after the search that set the
                // target, so a regular expression's groups are still its own.
                // Reading the match leaves the search's target and groups.
                log.Begin(match->start, Copy(match->start, match->end));
                const long replaced = Send(Sci::SCI_REPLACETARGETRE, replaceLength, replaceText);
                log.Done(replaced);
                next += replaced;
                ++count;
            }
            end = bound();
            // After an empty match, step over one whole character, so the
            // same place is not matched again and the loop moves on.
            if (matchLength == 0) {
                if (next >= end)
                    break;
                next = After(next);
            }
            if (end - next >= unsearched)
                break;
            unsearched = end - next;
            at = next;
            if (!Step(at - start, end - start))
                break;
        }
        return count;
    }

    Sci *m_pEditor;
    int m_nFlags;
    CLongOperation &m_progress;
};

} // namespace

void CScintillaWnd::SetFindFlags(int flags)
{
    m_nFindFlags = flags;
}

bool CScintillaWnd::Find(const char *text, bool forward)
{
    m_bSearchCancelled = false;
    if (!text || !*text || !m_pEditor)
        return false;
    CLongOperation progress(LoadResString(IDS_SEARCHING));
    CEditorSearch search(m_pEditor, m_nFindFlags, progress);
    std::optional<Span> hit;
    try {
        hit = forward ? search.Find(text, SelectionEnd(), Send(Sci::SCI_GETLENGTH), true)
                      : search.Find(text, 0, SelectionStart(), false);
    } catch (const std::bad_alloc &) {
        // A search changes nothing: it simply did not happen.
        TellOutOfMemory(IDS_OUT_OF_MEMORY);
        m_bSearchCancelled = true;
        return false;
    }
    m_bSearchCancelled = progress.Cancelled();
    if (!hit)
        return false;
    ShowMatch(hit->start, hit->end);
    return true;
}

bool CScintillaWnd::FindForward(const char *text)
{
    return Find(text, true);
}

bool CScintillaWnd::FindBackward(const char *text)
{
    return Find(text, false);
}

void CScintillaWnd::ShowLine(long line)
{
    if (!Send(Sci::SCI_GETLINEVISIBLE, static_cast<unsigned long>(line)))
        Send(Sci::SCI_ENSUREVISIBLE, static_cast<unsigned long>(line));
}

void CScintillaWnd::ShowMatch(long start, long end)
{
    ShowLine(Send(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(start)));
    ShowLine(Send(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(end)));
    Send(Sci::SCI_SETSEL, static_cast<unsigned long>(start), end);
    // The start in view first, the whole match when it fits.
    Send(Sci::SCI_SCROLLRANGE, static_cast<unsigned long>(end), start);
    m_nRevealedCaret = end;
}

void CScintillaWnd::RevealCaret()
{
    const long caret = Send(Sci::SCI_GETCURRENTPOS);
    if (caret == m_nRevealedCaret)
        return;
    m_nRevealedCaret = caret;
    const long line = Send(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(caret));
    if (!Send(Sci::SCI_GETLINEVISIBLE, static_cast<unsigned long>(line))) {
        Send(Sci::SCI_ENSUREVISIBLEENFORCEPOLICY, static_cast<unsigned long>(line));
        Send(Sci::SCI_SCROLLCARET);
    }
}

QRect CScintillaWnd::SelectionScreenRect()
{
    if (!m_pEditor)
        return {};
    const long start = SelectionStart();
    const long end = SelectionEnd();
    const long line = Send(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(start));
    if (!Send(Sci::SCI_GETLINEVISIBLE, static_cast<unsigned long>(line)))
        return {};
    QWidget *viewport = m_pEditor->viewport();
    const int left = static_cast<int>(Send(Sci::SCI_POINTXFROMPOSITION, 0, start));
    const int top = static_cast<int>(Send(Sci::SCI_POINTYFROMPOSITION, 0, start));
    const int height = static_cast<int>(Send(Sci::SCI_TEXTHEIGHT, static_cast<unsigned long>(line)));
    const bool oneLine = Send(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(end)) == line;
    const int right = oneLine ? static_cast<int>(Send(Sci::SCI_POINTXFROMPOSITION, 0, end)) : viewport->width();
    const QRect rect = QRect(left, top, std::max(right - left, 1), height).intersected(viewport->rect());
    if (rect.isEmpty())
        return {};
    return QRect(viewport->mapToGlobal(rect.topLeft()), rect.size());
}

void CScintillaWnd::ReplaceSelection(const char *text)
{
    if (!text)
        return;
    Send(Sci::SCI_TARGETFROMSELECTION);
    // A regular-expression replacement takes its groups from the last
    // regular-expression search, the one that selected this text.
    const unsigned int msg = (m_nFindFlags & kFindRegExp) ? Sci::SCI_REPLACETARGETRE
                                                          : Sci::SCI_REPLACETARGET;
    const long start = SelectionStart();
    const bool saved = Send(Sci::SCI_GETMODIFY) == 0;
    try {
        // What is put back should the replacement run out of memory half way.
        CReplacementLog log(Send(Sci::SCI_GETLENGTH));
        log.Begin(start, CEditorSearch::Copy(m_pEditor, start, SelectionEnd()));
        try {
            // As in ReplaceAllMatches: the document hears of it once done.
            {
                const QSignalBlocker quiet(this);
                Send(msg, std::strlen(text), text);
            }
            if (saved)
                emit savePointLeft();
        } catch (const std::bad_alloc &) {
            if (TakesChanges()) {
                TellOutOfMemory(IDS_OUT_OF_MEMORY);
            } else {
                const std::string_view now = TextInPlace();
                if (RestoreText([&] { return CRestoredText{log.Before(now), saved}; }))
                    TellOutOfMemory(IDS_OUT_OF_MEMORY);
            }
        }
    } catch (const std::bad_alloc &) {
        // No room for the copy: nothing was replaced.
        TellOutOfMemory(IDS_OUT_OF_MEMORY);
    }
}

bool CScintillaWnd::IsSelectionMatch(const char *text)
{
    if (!text || !*text || !m_pEditor)
        return false;
    CLongOperation progress(LoadResString(IDS_SEARCHING));
    try {
        return CEditorSearch(m_pEditor, m_nFindFlags, progress).IsMatch(text, SelectionStart(), SelectionEnd());
    } catch (const std::bad_alloc &) {
        TellOutOfMemory(IDS_OUT_OF_MEMORY);
        return false;
    }
}

long CScintillaWnd::SelectionStart()
{
    return Send(Sci::SCI_GETSELECTIONSTART);
}

long CScintillaWnd::SelectionEnd()
{
    return Send(Sci::SCI_GETSELECTIONEND);
}

long CScintillaWnd::TargetEnd()
{
    return Send(Sci::SCI_GETTARGETEND);
}

long CScintillaWnd::SearchBoundEnd(bool withinSelection)
{
    return withinSelection ? SelectionEnd() : Send(Sci::SCI_GETTEXTLENGTH);
}

int CScintillaWnd::ReplaceAllMatches(const char *findText, const char *replaceText,
                                     bool withinSelection)
{
    m_bSearchCancelled = false;
    // An empty text would match between every two characters.
    if (!findText || !*findText || !replaceText || !m_pEditor)
        return 0;
    CLongOperation progress(LoadResString(IDS_REPLACING));
    CEditorSearch search(m_pEditor, m_nFindFlags, progress);
    const long start = withinSelection ? SelectionStart() : 0;
    const bool saved = Send(Sci::SCI_GETMODIFY) == 0;
    CReplacementLog log(Send(Sci::SCI_GETLENGTH));
    int count = 0;
    bool outOfMemory = false;
    {
        // The document learns of the change once it is whole: one that is
        // taken back leaves its modified flag as it was.
        const QSignalBlocker quiet(this);
        // One undo step for all of them.
        Send(Sci::SCI_BEGINUNDOACTION);
        try {
            count = search.ReplaceAll(findText, replaceText, start,
                                      [this, withinSelection] { return SearchBoundEnd(withinSelection); }, log);
        } catch (const std::bad_alloc &) {
            outOfMemory = true;
        }
        Send(Sci::SCI_ENDUNDOACTION);
    }
    if (!outOfMemory && !progress.Cancelled()) {
        if (count > 0 && saved)
            emit savePointLeft();
        return count;
    }
    // Cancelled or out of memory half way: the text goes back to what it
    // was, rather than being left with some of the matches replaced.
    m_bSearchCancelled = true;
    if (!outOfMemory || TakesChanges()) {
        // Putting back the matches can itself run out of memory; the user
        // is then told what became of the text.
        bool undone = !log.AnyDone();
        if (!undone)
            Change([&] {
                Send(Sci::SCI_UNDO);
                undone = true;
            });
        if (outOfMemory && undone)
            TellOutOfMemory(IDS_OUT_OF_MEMORY);
    } else {
        const std::string_view now = TextInPlace();
        if (RestoreText([&] { return CRestoredText{log.Before(now), saved}; }))
            TellOutOfMemory(IDS_OUT_OF_MEMORY);
    }
    return -1;
}
