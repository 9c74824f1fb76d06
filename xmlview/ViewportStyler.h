#pragma once
// Colours only the text that is about to be shown. The component's XML
// lexer, left to itself, styles everything above what is shown before it
// paints (its state at a line depends on every line above), so the first
// look at the end of a large list took seconds. Here the same lexer runs
// over the lines about to be painted, started from a line whose state is
// known: the line above when it was styled, or else a line that begins an
// element between elements, whose state is the lexer's resting state. The
// colours, line states and fold levels are those a full styling gives; a
// line styled from an assumed state is checked again when the lines above
// it are styled, and styled again if the assumption was wrong.
#include <QObject>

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
    // Styles lines first to last (0-based, inclusive) now.
    void StyleLines(long first, long last);
    // Styles the fold block that starts at line, to its last line.
    void StyleFoldBlock(long line);
    bool IsStyled(long line);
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
    void forgetBeyondFirstGap(long line);
    // Every line from line on counts as unstyled.
    void unstyleFrom(long line);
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
    std::vector<uint8_t> m_styled;  // per line: 1 once styled as a full styling would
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
