#include "ViewportStyler.h"

#include <Qsci/qscilexerhtml.h>
#include <Qsci/qsciscintillabase.h>

#include <QElapsedTimer>

#include <algorithm>
#include <cstring>

namespace {
using Sci = QsciScintillaBase;

// Lines between the last styled line and the first one to show that are
// styled on the way rather than skipped: a few milliseconds of lexing. The
// same bound holds for carrying the exact stretch down before a paint.
constexpr long kMaxGapLines = 2000;
// Carrying the exact stretch down between events: lines a call of the
// lexer takes, and how long a slice may hold the window.
constexpr long kSliceLines = 250;
constexpr qint64 kSliceNanoseconds = 1'000'000;
// The slices begin once the user has paused this long, and pause again at
// each key or click: typing and scrolling do not wait for them.
constexpr int kCatchUpDelayMs = 100;
// How far up a restart line is looked for before settling for the nearest
// styled line above, however far.
constexpr long kMaxRestartSearchLines = 20000;
// Changes between two paints beyond which only the first line touched is
// kept (replace all, undo of it).
constexpr int kBulkChanges = 64;
// What the XML lexer keeps for a line that ends between elements, with the
// set-up's properties: the client script language and the default
// language for server pages both read as its first one.
constexpr long kRestingLineState = 0x110;
// Blank bytes looked through for the end of the line above a restart line.
constexpr long kMaxBlankRun = 4096;

// States the lexer cannot start from: inside a tag it goes back to the
// line where the tag opened, however far, and styles from there.
bool inTag(int style)
{
    switch (style) {
    case QsciLexerHTML::Tag:
    case QsciLexerHTML::UnknownTag:
    case QsciLexerHTML::Attribute:
    case QsciLexerHTML::UnknownAttribute:
    case QsciLexerHTML::HTMLNumber:
    case QsciLexerHTML::HTMLDoubleQuotedString:
    case QsciLexerHTML::HTMLSingleQuotedString:
    case QsciLexerHTML::OtherInTag:
    case QsciLexerHTML::Script:
        return true;
    default:
        return false;
    }
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The text between two positions in at most two contiguous pieces, split
// where the component keeps its gap: reading them never moves the gap, which
// would cost a copy of everything between the gap and the range.
struct Pieces {
    const char *data[2] = {nullptr, nullptr};
    long start[2] = {0, 0};
    long length[2] = {0, 0};
    int count = 0;
};

Pieces piecesOf(const QsciScintillaBase *editor, long from, long to)
{
    Pieces pieces;
    if (to <= from)
        return pieces;
    const long gap = editor->SendScintilla(Sci::SCI_GETGAPPOSITION);
    auto add = [&](long a, long b) {
        if (b <= a)
            return;
        pieces.data[pieces.count] = reinterpret_cast<const char *>(
            editor->SendScintilla(Sci::SCI_GETRANGEPOINTER, static_cast<unsigned long>(a), b - a));
        pieces.start[pieces.count] = a;
        pieces.length[pieces.count] = b - a;
        ++pieces.count;
    };
    if (from < gap && gap < to) {
        add(from, gap);
        add(gap, to);
    } else {
        add(from, to);
    }
    return pieces;
}

char charAt(const QsciScintillaBase *editor, long position)
{
    return static_cast<char>(editor->SendScintilla(Sci::SCI_GETCHARAT, static_cast<unsigned long>(position)));
}

// The position of the '<' of the last "<!" that starts before end, or -1.
long lastBangBefore(const QsciScintillaBase *editor, long end)
{
    const Pieces pieces = piecesOf(editor, 0, end);
    for (int i = pieces.count - 1; i >= 0; --i) {
        const char *data = pieces.data[i];
        size_t n = size_t(pieces.length[i]);
        while (n > 0) {
            const void *hit = memrchr(data, '!', n);
            if (!hit)
                break;
            const long offset = static_cast<const char *>(hit) - data;
            const long position = pieces.start[i] + offset;
            if (position > 0 && charAt(editor, position - 1) == '<')
                return position - 1;
            n = size_t(offset);
        }
    }
    return -1;
}

// The first position in [from, to) where needle starts and ends before to,
// or -1.
long findForward(const QsciScintillaBase *editor, long from, long to, const char *needle)
{
    const size_t length = std::strlen(needle);
    if (to - from < long(length))
        return -1;
    const Pieces pieces = piecesOf(editor, from, to);
    for (int i = 0; i < pieces.count; ++i) {
        if (const void *hit = memmem(pieces.data[i], size_t(pieces.length[i]), needle, length))
            return pieces.start[i] + (static_cast<const char *>(hit) - pieces.data[i]);
        // A needle lying across the gap.
        if (i + 1 < pieces.count) {
            const long seam = pieces.start[i + 1];
            const long a = std::max(from, seam - long(length) + 1);
            const long b = std::min(to, seam + long(length) - 1);
            char buffer[32];
            for (long p = a; p < b; ++p)
                buffer[p - a] = charAt(editor, p);
            if (const void *hit = memmem(buffer, size_t(b - a), needle, length))
                return a + (static_cast<const char *>(hit) - buffer);
        }
    }
    return -1;
}

// When position lies inside a comment or a CDATA section, where that
// section opens; otherwise -1.
long openSectionAround(const QsciScintillaBase *editor, long position)
{
    long end = position;
    for (;;) {
        const long opener = lastBangBefore(editor, end);
        if (opener < 0)
            return -1;
        char head[9];
        for (int i = 0; i < 9; ++i)
            head[i] = charAt(editor, opener + i);
        const char *closer = nullptr;
        long openLength = 0;
        if (std::memcmp(head, "<!--", 4) == 0) {
            closer = "-->";
            openLength = 4;
        } else if (std::memcmp(head, "<![CDATA[", 9) == 0) {
            closer = "]]>";
            openLength = 9;
        }
        if (closer && findForward(editor, opener + openLength, position, closer) < 0)
            return opener;
        end = opener;
    }
}
} // namespace

CViewportStyler::CViewportStyler(QsciScintillaBase *editor) : QObject(editor), m_pEditor(editor)
{
    // Only the notices sent before a change are asked for (the set-up's
    // event mask); they are enough to keep the per-line record in step.
    connect(editor, &Sci::SCN_MODIFIED, this,
            [this](int position, int type, const char *, int length, int, int, int, int, int, int) {
                onModified(position, type, length);
            });
    m_catchUp.setSingleShot(true);
    connect(&m_catchUp, &QTimer::timeout, this, &CViewportStyler::catchUpSlice);
    Reset();
}

long CViewportStyler::send(unsigned msg, unsigned long wParam, long lParam) const
{
    return m_pEditor->SendScintilla(msg, wParam, lParam);
}

long CViewportStyler::lineCount() const
{
    return send(Sci::SCI_GETLINECOUNT);
}

long CViewportStyler::lineStart(long line) const
{
    return send(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
}

void CViewportStyler::Reset()
{
    m_nFirstChange = -1;
    m_bPending = false;
    m_nBulkFrom = -1;
    m_nChangesSincePaint = 0;
    m_styled.assign(size_t(lineCount()), 0);
    m_nLastStyled = -1;
    m_nExact = 0;
}

void CViewportStyler::unstyle(long line)
{
    if (line < 0 || line >= long(m_styled.size()))
        return;
    m_styled[size_t(line)] = 0;
    m_nExact = std::min(m_nExact, line);
}

void CViewportStyler::unstyleFrom(long line)
{
    line = std::clamp(line, 0L, long(m_styled.size()));
    if (line <= m_nLastStyled)
        std::fill(m_styled.begin() + line, m_styled.begin() + m_nLastStyled + 1, 0);
    m_nLastStyled = std::min(m_nLastStyled, line - 1);
    m_nExact = std::min(m_nExact, line);
}

long CViewportStyler::exactEnd()
{
    const size_t size = m_styled.size();
    const size_t from = std::min(size_t(std::max(0L, m_nExact)), size);
    const void *gap = from < size ? std::memchr(m_styled.data() + from, 0, size - from) : nullptr;
    m_nExact = gap ? long(static_cast<const uint8_t *>(gap) - m_styled.data()) : long(size);
    return m_nExact;
}

void CViewportStyler::onModified(int position, int type, int)
{
    if (!(type & (Sci::SC_MOD_BEFOREINSERT | Sci::SC_MOD_BEFOREDELETE)))
        return;
    // Many changes before the next paint (a replace-all): the lines from
    // the first changed one on are forgotten once, when next asked, not at
    // every change, which would make such work grow with the square of it.
    if (m_nBulkFrom >= 0) {
        m_nFirstChange = m_nFirstChange < 0 ? position : std::min(m_nFirstChange, long(position));
        m_nBulkFrom = std::min(m_nBulkFrom, send(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(position)));
        noteChangeAbove(m_nBulkFrom);
        return;
    }
    // The change announced before this one has happened by now.
    applyPendingChange();
    m_nFirstChange = m_nFirstChange < 0 ? position : std::min(m_nFirstChange, long(position));
    const long line = send(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(position));
    if (m_nBulkFrom >= 0 || ++m_nChangesSincePaint > kBulkChanges) {
        m_nBulkFrom = m_nBulkFrom < 0 ? line : std::min(m_nBulkFrom, line);
        noteChangeAbove(line);
        return;
    }
    m_bPending = true;
    m_nPendingLine = line;
    noteChangeAbove(line);
}

void CViewportStyler::noteChangeAbove(long line)
{
    // The component repaints nothing for a change above the lines shown
    // that keeps the line count, yet the change may reach them: they are
    // checked once the change is over.
    if (!m_catchUp.isActive() && line < send(Sci::SCI_DOCLINEFROMVISIBLE, static_cast<unsigned long>(send(Sci::SCI_GETFIRSTVISIBLELINE))))
        requestCatchUp();
}

void CViewportStyler::requestCatchUp()
{
    if (!m_catchUp.isActive())
        m_catchUp.start(kCatchUpDelayMs);
}

void CViewportStyler::NoteInput()
{
    if (m_catchUp.isActive())
        m_catchUp.start(kCatchUpDelayMs);
}

void CViewportStyler::applyPendingChange()
{
    const long lines = lineCount();
    if (m_nBulkFrom >= 0) {
        unstyleFrom(m_nBulkFrom);
        m_styled.resize(size_t(lines), 0);
        m_nLastStyled = std::min(m_nLastStyled, lines - 1);
        m_nBulkFrom = -1;
        m_bPending = false;
        return;
    }
    if (!m_bPending) {
        if (long(m_styled.size()) != lines)
            Reset();
        return;
    }
    m_bPending = false;
    const long line = std::min(m_nPendingLine, long(m_styled.size()) - 1);
    const long delta = lines - long(m_styled.size());
    if (line < 0 || (delta < 0 && line + 1 - delta > long(m_styled.size()))) {
        Reset();
        return;
    }
    // Below the last styled line every entry is 0: lines coming or going
    // there change only the count.
    if (line >= m_nLastStyled)
        m_styled.resize(size_t(lines), 0);
    else if (delta > 0)
        m_styled.insert(m_styled.begin() + line + 1, size_t(delta), 0);
    else if (delta < 0)
        m_styled.erase(m_styled.begin() + line + 1, m_styled.begin() + line + 1 - delta);
    if (m_nLastStyled > line)
        m_nLastStyled = std::max(line, m_nLastStyled + delta);
    unstyle(line);
    // Lines came or went: the line after them was styled from the state the
    // changed line handed on before, which the new last line of the change
    // does not hold (the component gives new lines copies of a neighbour's
    // state), so comparing with it would prove nothing. It is styled again.
    const long after = line + 1 + std::max(delta, 0L);
    if (delta != 0 && after < lines)
        unstyle(after);
}

void CViewportStyler::checkEndStyled()
{
    // Every change lowers the component's end of styling to where it
    // happened, and nothing else moves it while this class keeps it at the
    // end. Lower than that: something asked for styling again from there
    // (new lexer settings, cleared styles). Higher: the component styled on
    // its own from the first change (finding a fold's end while lines were
    // removed), and the line where it stopped was not checked.
    const long length = send(Sci::SCI_GETLENGTH);
    const long expected = m_nFirstChange >= 0 ? std::min(length, m_nFirstChange) : length;
    const long endStyled = send(Sci::SCI_GETENDSTYLED);
    m_nFirstChange = -1;
    if (endStyled == expected)
        return;
    unstyleFrom(send(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(std::min(endStyled, expected))));
}

bool CViewportStyler::IsStyled(long line)
{
    applyPendingChange();
    // Asked during a paint (the component reports the caret's moves while
    // painting, after styling): what the paint styled counts already.
    if (m_nLexFrom >= 0)
        noteStyled(m_nLexFrom, send(Sci::SCI_GETENDSTYLED));
    return line >= 0 && line < long(m_styled.size()) && m_styled[size_t(line)];
}

std::pair<long, long> CViewportStyler::StyledRunAround(long line)
{
    constexpr long kMaxRunLines = 4096;
    if (!IsStyled(line))
        return {-1, -1};
    long first = line;
    while (first > 0 && line - first < kMaxRunLines && m_styled[size_t(first - 1)])
        --first;
    long last = line;
    while (last + 1 < long(m_styled.size()) && last - line < kMaxRunLines && m_styled[size_t(last + 1)])
        ++last;
    return {first, last};
}

CViewportStyler::LineEnd CViewportStyler::lineEnd(long line) const
{
    LineEnd end;
    const long next = lineStart(line + 1);
    end.style = next > 0 ? int(send(Sci::SCI_GETSTYLEAT, static_cast<unsigned long>(next - 1))) : 0;
    end.lineState = send(Sci::SCI_GETLINESTATE, static_cast<unsigned long>(line));
    end.nextLevel = send(Sci::SCI_GETFOLDLEVEL, static_cast<unsigned long>(line + 1));
    return end;
}

bool CViewportStyler::isRestartCandidate(long line) const
{
    if (line <= 0)
        return true;
    const long first = send(Sci::SCI_GETLINEINDENTPOSITION, static_cast<unsigned long>(line));
    if (charAt(m_pEditor, first) != '<')
        return false;
    // The line above must end an element or a tag, not a text or a tag
    // that goes on.
    long p = lineStart(line) - 1;
    const long stop = std::max(0L, p - kMaxBlankRun);
    while (p >= stop && isBlank(charAt(m_pEditor, p)))
        --p;
    return p >= stop && charAt(m_pEditor, p) == '>';
}

long CViewportStyler::restartLine(long u)
{
    const long stop = std::max(0L, u - kMaxRestartSearchLines);
    long line = u;
    while (line > stop) {
        if (m_styled[size_t(line - 1)])
            return line;
        if (isRestartCandidate(line)) {
            const long opener = openSectionAround(m_pEditor, lineStart(line));
            if (opener < 0)
                return line;
            // Inside a comment or CDATA: look above where it opens.
            line = send(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(opener));
            continue;
        }
        --line;
    }
    // Nothing found: the nearest styled line above, however far.
    while (line > 0 && !m_styled[size_t(line - 1)])
        --line;
    return line;
}

long CViewportStyler::estimatedLevel(long line) const
{
    // The runtime's text indents each level by one tab and leaves the root
    // object at the margin, inside the plist element. Text indented by hand
    // counts each blank as a level: too deep rather than too shallow, so
    // the levels of the lines below stay above the base. Only the steps
    // between levels matter for folding, and a level found wrong here is
    // corrected once the lines above are styled.
    const long start = lineStart(line);
    const long first = send(Sci::SCI_GETLINEINDENTPOSITION, static_cast<unsigned long>(line));
    const long depth = first - start;
    char head[8];
    for (int i = 0; i < 8; ++i)
        head[i] = charAt(m_pEditor, first + i);
    const bool closing = head[1] == '/';
    const bool plist = std::memcmp(head + (closing ? 2 : 1), "plist", 5) == 0;
    const long level = plist ? 0 : 1 + depth;
    return Sci::SC_FOLDLEVELBASE + level + (closing ? 1 : 0);
}

void CViewportStyler::assumeRestingStateAt(long line)
{
    // Only a change is written: every write asks the component to repaint.
    const long above = line - 1;
    if (send(Sci::SCI_GETLINESTATE, static_cast<unsigned long>(above)) != kRestingLineState)
        send(Sci::SCI_SETLINESTATE, static_cast<unsigned long>(above), kRestingLineState);
    const long lastByte = lineStart(line) - 1;
    if (send(Sci::SCI_GETSTYLEAT, static_cast<unsigned long>(lastByte)) != 0) {
        setEndStyled(lastByte);
        send(Sci::SCI_SETSTYLING, 1, 0);
    }
    const long level = estimatedLevel(line);
    if ((send(Sci::SCI_GETFOLDLEVEL, static_cast<unsigned long>(line)) & Sci::SC_FOLDLEVELNUMBERMASK) != level)
        send(Sci::SCI_SETFOLDLEVEL, static_cast<unsigned long>(line), level);
}

long CViewportStyler::startLineFor(long u)
{
    if (u == 0 || m_styled[size_t(u - 1)])
        return u;
    for (long line = u - 1; line > 0 && line >= u - kMaxGapLines; --line)
        if (m_styled[size_t(line - 1)])
            return line;
    const long line = restartLine(u);
    if (line > 0 && !m_styled[size_t(line - 1)])
        assumeRestingStateAt(line);
    return line;
}

void CViewportStyler::captureEnds(long from, long to)
{
    m_nCaptureFrom = from;
    m_captured.clear();
    for (long line = from; line <= to; ++line)
        m_captured.push_back(lineEnd(line));
}

void CViewportStyler::setEndStyled(long position)
{
    send(Sci::SCI_STARTSTYLING, static_cast<unsigned long>(position), 0);
}

void CViewportStyler::noteStyled(long from, long end)
{
    const long lines = lineCount();
    const long length = send(Sci::SCI_GETLENGTH);
    m_styled.resize(size_t(lines), 0);
    if (end <= lineStart(from))
        return;
    const long next = end >= length ? lines : send(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(end));
    std::fill(m_styled.begin() + from, m_styled.begin() + next, 1);
    m_nLastStyled = std::max(m_nLastStyled, next - 1);
    if (next >= lines || !m_styled[size_t(next)])
        return;
    // The next line was styled from the state this line handed it then; if
    // that state changed, so may every line below.
    const long index = next - 1 - m_nCaptureFrom;
    const bool same = index >= 0 && index < long(m_captured.size()) && m_captured[size_t(index)] == lineEnd(next - 1);
    if (same)
        return;
    // Only the next line: the ones below it were styled from its end, which
    // may yet come out as before.
    unstyle(next);
    if (next <= lastShownLine())
        m_pEditor->viewport()->update();
}

long CViewportStyler::lastShownLine() const
{
    // The last line shown, even in part.
    const long firstShown = send(Sci::SCI_GETFIRSTVISIBLELINE);
    return std::min(lineCount() - 1, send(Sci::SCI_DOCLINEFROMVISIBLE,
                                          static_cast<unsigned long>(firstShown + send(Sci::SCI_LINESONSCREEN))));
}

void CViewportStyler::lex(long from, long to)
{
    const long lines = lineCount();
    // Lexing ends with line to: only how that line ended before matters.
    captureEnds(std::min(to, lines - 2), std::min(to, lines - 2));
    const long endPosition = to + 1 >= lines ? send(Sci::SCI_GETLENGTH) : lineStart(to + 1);
    // The component repaints everything shown after each styling call, and
    // after any styling above what is shown; the callers repaint only when
    // what they styled is shown.
    QWidget *viewport = m_pEditor->viewport();
    const bool quiet = !viewport->testAttribute(Qt::WA_UpdatesDisabled);
    if (quiet)
        viewport->setAttribute(Qt::WA_UpdatesDisabled, true);
    send(Sci::SCI_COLOURISE, static_cast<unsigned long>(lineStart(from)), endPosition);
    if (quiet)
        viewport->setAttribute(Qt::WA_UpdatesDisabled, false);
    noteStyled(from, send(Sci::SCI_GETENDSTYLED));
    m_captured.clear();
}

bool CViewportStyler::extendExact(long limit, long budgetLines, bool tagsWithin)
{
    limit = std::min(limit, lineCount() - 1);
    long lexed = 0;
    // Lines a change reaches past the unstyled ones: while the state keeps
    // changing, each piece takes twice as many as the one before.
    long reach = 1;
    for (;;) {
        const long from = exactEnd();
        if (from > limit)
            return true;
        if (budgetLines >= 0 && lexed >= budgetLines)
            return false;
        // The unstyled lines from here on, in pieces: the lexer picks up
        // where a piece ended. Inside a tag it would go back to where the
        // tag opened at each piece, so the rest of the way is one piece.
        const bool tag = from > 0 && inTag(int(send(Sci::SCI_GETSTYLEAT, static_cast<unsigned long>(lineStart(from) - 1))));
        if (tag && budgetLines >= 0 && tagsWithin) {
            // The lexer starts where the tag opened: that counts too.
            long back = from;
            while (back > 0 && lexed + from - back < budgetLines
                   && inTag(int(send(Sci::SCI_GETSTYLEAT, static_cast<unsigned long>(lineStart(back) - 1)))))
                --back;
            lexed += from - back + limit - from + 1;
            if (lexed > budgetLines)
                return false;
        }
        long to = tag ? limit : std::min(limit, from + kSliceLines - 1);
        if (budgetLines >= 0 && !tag)
            to = std::min(to, from + budgetLines - lexed - 1);
        if (!tag) {
            const auto styled = std::find(m_styled.begin() + from, m_styled.begin() + to + 1, 1);
            to = std::max(std::min(to, from + reach - 1), long(styled - m_styled.begin()) - 1);
        }
        lex(from, to);
        lexed += to - from + 1;
        // Lexing always gets past the line it started for; if not, stop
        // rather than ask again.
        if (!m_styled[size_t(from)])
            return false;
        reach = exactEnd() == to + 1 ? std::min(reach * 2, kSliceLines) : 1;
    }
}

void CViewportStyler::catchUpSlice()
{
    applyPendingChange();
    checkEndStyled();
    QElapsedTimer clock;
    clock.start();
    const long top = send(Sci::SCI_DOCLINEFROMVISIBLE, static_cast<unsigned long>(send(Sci::SCI_GETFIRSTVISIBLELINE)));
    const long bottom = lastShownLine();
    bool done = false;
    while (!done && clock.nsecsElapsed() < kSliceNanoseconds)
        done = extendExact(bottom, kSliceLines, false) || exactEnd() > bottom;
    setEndStyled(send(Sci::SCI_GETLENGTH));
    // Styling stopped above the lines shown: nothing shown changed. Past
    // their top, the ones styled again are painted anew; the others were
    // right, and now count as such.
    if (exactEnd() > top)
        m_pEditor->viewport()->update();
    if (!done)
        m_catchUp.start(0);
}

void CViewportStyler::BeforePaint()
{
    applyPendingChange();
    checkEndStyled();
    m_nChangesSincePaint = 0;
    m_nLexFrom = -1;
    const long firstShown = send(Sci::SCI_GETFIRSTVISIBLELINE);
    const long top = send(Sci::SCI_DOCLINEFROMVISIBLE, static_cast<unsigned long>(firstShown));
    const long bottom = lastShownLine();
    // What lies between the exact stretch and the end of the lines shown is
    // styled now, as far as a change above reaches, if that is near enough.
    // Not while the slices are on their way: they take it from there once
    // the user pauses, and the paint styles only what it shows.
    if (exactEnd() <= bottom && (m_catchUp.isActive() || !extendExact(bottom, kMaxGapLines, true)))
        requestCatchUp();
    const long exact = exactEnd();
    if (exact > bottom) {
        setEndStyled(send(Sci::SCI_GETLENGTH));
        return;
    }
    long start = exact;
    if (exact < top) {
        // Not yet: the lines shown are styled from what lies above them,
        // and checked once the exact stretch gets there.
        const auto first = std::find(m_styled.begin() + top, m_styled.begin() + bottom + 1, 0);
        if (first == m_styled.begin() + bottom + 1) {
            setEndStyled(send(Sci::SCI_GETLENGTH));
            return;
        }
        start = startLineFor(long(first - m_styled.begin()));
    }
    captureEnds(std::max(0L, start - 1), std::min(bottom, lineCount() - 2));
    m_nLexFrom = start;
    // The paint styles from the line where the styled text ends.
    setEndStyled(lineStart(start));
}

void CViewportStyler::AfterPaint()
{
    if (m_nLexFrom >= 0)
        noteStyled(m_nLexFrom, send(Sci::SCI_GETENDSTYLED));
    m_nLexFrom = -1;
    m_captured.clear();
    // Nothing else lexes: whatever the component would style on its own
    // (to find a fold's end, to print) goes through this class.
    setEndStyled(send(Sci::SCI_GETLENGTH));
    // A paint can end the need to catch up (the lines shown were reached by
    // an edit's own styling).
    if (m_catchUp.isActive() && exactEnd() > lastShownLine())
        m_catchUp.stop();
}

void CViewportStyler::StyleLines(long, long last)
{
    // Lines are exact only with every line above them.
    applyPendingChange();
    checkEndStyled();
    extendExact(std::clamp(last, 0L, lineCount() - 1), -1, false);
    setEndStyled(send(Sci::SCI_GETLENGTH));
    m_pEditor->viewport()->update();
}

void CViewportStyler::styleFromAbove(long first, long last)
{
    applyPendingChange();
    checkEndStyled();
    const long lines = lineCount();
    first = std::clamp(first, 0L, lines - 1);
    last = std::clamp(last, first, lines - 1);
    for (;;) {
        const auto unstyled = std::find(m_styled.begin() + first, m_styled.begin() + last + 1, 0);
        if (unstyled == m_styled.begin() + last + 1)
            break;
        const long start = startLineFor(long(unstyled - m_styled.begin()));
        // To the end of the run of unstyled lines, then one line more to
        // see whether the state below holds.
        const auto runEnd = std::find(unstyled, m_styled.begin() + last + 1, 1);
        lex(start, std::min(lines - 1, long(runEnd - m_styled.begin())));
        // Lexing always gets past the line it started for; if not, stop
        // rather than ask again.
        if (!m_styled[size_t(unstyled - m_styled.begin())])
            break;
    }
    setEndStyled(send(Sci::SCI_GETLENGTH));
    m_pEditor->viewport()->update();
    // What is shown below may be styled from a state not yet proven.
    if (exactEnd() <= lastShownLine())
        requestCatchUp();
}

void CViewportStyler::StyleFoldBlock(long line)
{
    // The block's end is found through the fold levels of the lines below,
    // which mean something only once styled: style ahead, further each
    // round, until the block ends among styled lines.
    long ahead = 256;
    for (;;) {
        styleFromAbove(line, line + 1);
        const long last = send(Sci::SCI_GETLASTCHILD, static_cast<unsigned long>(line), -1);
        const long lines = lineCount();
        const long upTo = std::min(lines - 1, last + 1);
        const auto unstyled = std::find(m_styled.begin() + line, m_styled.begin() + upTo + 1, 0);
        if (unstyled == m_styled.begin() + upTo + 1)
            return;
        const long from = long(unstyled - m_styled.begin());
        styleFromAbove(from, std::min(lines - 1, from + ahead));
        if (!m_styled[size_t(from)])
            return;
        ahead *= 2;
    }
}
