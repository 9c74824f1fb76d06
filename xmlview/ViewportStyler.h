#pragma once
// Colours only the text that is about to be shown. The component's XML
// lexer, left to itself, styles everything above what is shown before it
// paints (its state at a line depends on every line above), so the first
// look at the end of a large list took seconds. Here the same lexer runs
// over the lines about to be painted, started from a line whose state is
// known.
//
// Each line is either unstyled or styled from the state the line above
// holds now. A line is exact (its colours, line state and fold level are
// those a full styling gives) when every line from the top down to it is
// styled. An edit unstyles the lines it touches, and the line after lines
// that came or went; when a restyled line hands the next one another state
// than before, that one is unstyled too, and so on until the state holds.
// So the lines below an edit keep their styles, and count as exact again
// as soon as the change is seen not to reach them.
//
// Before a paint the exact stretch is carried down to the lines shown,
// within a bound of lexing. Beyond it (an unclosed quote or comment far
// above, the first look at the end of a list) the lines are painted from
// the styled line above them or from a line that begins an element,
// assumed to follow the lexer's resting state, and the exact stretch is
// carried on in slices between events once the user pauses; lines found
// wrong are styled again and repainted when it reaches them.
#include <QObject>
#include <QTimer>

#include <cstdint>
#include <utility>
#include <vector>

class QsciScintillaBase;

class CViewportStyler : public QObject {
    Q_OBJECT

public:
    explicit CViewportStyler(QsciScintillaBase *editor);

    // The whole text counts as unstyled: new text or new lexer settings.
    void Reset();
    // Around the component's own paint: prepares the lines to be shown so
    // the paint styles them, then notes what it styled.
    void BeforePaint();
    void AfterPaint();
    // Styles lines first to last (0-based, inclusive) now, exactly: every
    // line above them is styled too, as far as a change reaches.
    void StyleLines(long first, long last);
    // Styles the fold block that starts at line, to its last line: from the
    // styled lines around it, not necessarily from the top.
    void StyleFoldBlock(long line);
    // Styled from the state of the line above (not necessarily exact).
    bool IsStyled(long line);
    // Lines shown are still being checked from the top down, in slices.
    bool IsCatchingUp() const { return m_catchUp.isActive(); }
    // A key or a click: the slices wait until the user pauses.
    void NoteInput();
    // The first and last line of the styled stretch that holds line, at
    // most a few thousand lines each way; {-1, -1} when line is unstyled.
    std::pair<long, long> StyledRunAround(long line);

private:
    // The state the lexer hands from a line to the next.
    struct LineEnd {
        int style = -1;
        long lineState = 0;
        long nextLevel = 0;
        bool operator==(const LineEnd &) const = default;
    };

    long send(unsigned msg, unsigned long wParam = 0, long lParam = 0) const;
    void onModified(int position, int type, int length);
    void applyPendingChange();
    void checkEndStyled();
    void unstyle(long line);
    // Every line from line on counts as unstyled.
    void unstyleFrom(long line);
    // The first line that is not exact.
    long exactEnd();
    // Carries the exact stretch down past line limit, lexing at most
    // budgetLines lines (-1: no bound); true when limit is exact. Inside a
    // tag the lexer takes the way from where the tag opened in one call:
    // with tagsWithin that way counts against the bound, else it is taken
    // whole, however long.
    bool extendExact(long limit, long budgetLines, bool tagsWithin);
    // Styles the unstyled lines of first..last from the state the lines
    // above them hold (or one assumed), exact or not.
    void styleFromAbove(long first, long last);
    // Lexes lines from to to (inclusive) with one call of the lexer.
    void lex(long from, long to);
    // One slice of carrying the exact stretch down to the lines shown.
    void catchUpSlice();
    void noteChangeAbove(long line);
    void requestCatchUp();
    long lastShownLine() const;
    long lineCount() const;
    long lineStart(long line) const;
    LineEnd lineEnd(long line) const;
    // Where styling of the unstyled line u must start, with the state at
    // that line made known.
    long startLineFor(long u);
    long restartLine(long u);
    bool isRestartCandidate(long line) const;
    void assumeRestingStateAt(long line);
    long estimatedLevel(long line) const;
    // From here to the last line asked for: remember how the lines end now.
    void captureEnds(long from, long to);
    // Lexing from line from has reached position end.
    void noteStyled(long from, long end);
    void setEndStyled(long position);

    QsciScintillaBase *m_pEditor;
    std::vector<uint8_t> m_styled;  // per line: 1 when styled from the state above
    // Every line above this one is styled, so exact.
    long m_nExact = 0;
    QTimer m_catchUp;
    // No line below this one is styled (-1: none is): what is looked
    // through on every change stays as short as what is styled.
    long m_nLastStyled = -1;
    // The change announced last, applied once it has happened.
    bool m_bPending = false;
    long m_nPendingLine = 0;
    // Many changes at once (replace all, undo of it): only the first line
    // touched is kept, and everything below it is styled again.
    int m_nChangesSincePaint = 0;
    long m_nBulkFrom = -1;
    // Where the first change since styling was last set to the end lies.
    long m_nFirstChange = -1;
    // The paint in progress styles from this line; -1 when nothing to do.
    long m_nLexFrom = -1;
    long m_nCaptureFrom = 0;
    std::vector<LineEnd> m_captured;
};
