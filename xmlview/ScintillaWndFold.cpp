// Folding from the keyboard and the menu: every block at once, or the block
// the caret is in. Only what is shown is styled, and a fold's extent comes
// from the fold levels of its lines, so the lines a fold needs are styled
// first, from a known state as the view styles them.
#include "EditorWidget.h"
#include "LongOperation.h"
#include "ResourceManager.h"
#include "ScintillaWnd.h"
#include "ViewportStyler.h"
#include "resource.h"

#include <Qsci/qsciscintillabase.h>

#include <algorithm>

namespace {
using Sci = QsciScintillaBase;

// How far above the caret the search for its block starts; it goes further
// up, twice as far each time, until it finds the block or the top.
constexpr long kFirstReach = 256;
// Fold all styles the whole text, a few seconds on a list of millions of
// lines: so many lines at a time, with the progress shown between them.
constexpr long kStyleChunk = 50000;
} // namespace

bool CScintillaWnd::IsFoldHeader(long line) const
{
    return (Send(Sci::SCI_GETFOLDLEVEL, static_cast<unsigned long>(line)) & Sci::SC_FOLDLEVELHEADERFLAG) != 0;
}

void CScintillaWnd::CaretToVisibleLine()
{
    // The caret in a block just folded stays visible: at the start of the
    // outermost folded line that holds it.
    long line = Send(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(CaretPosition()));
    while (line > 0 && !Send(Sci::SCI_GETLINEVISIBLE, static_cast<unsigned long>(line)))
        line = Send(Sci::SCI_GETFOLDPARENT, static_cast<unsigned long>(line));
    if (line < 0)
        line = 0;
    const long start = Send(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    if (line != Send(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(CaretPosition())))
        MoveCaret(start);
    m_nRevealedCaret = CaretPosition();
    Send(Sci::SCI_SCROLLCARET);
}

void CScintillaWnd::FoldAll()
{
    if (!m_pEditor)
        return;
    const long lines = LineCount();
    // Styling is all the time it takes; stopped, it has folded nothing.
    CLongOperation progress(LoadResString(IDS_FOLDING));
    for (long first = 0; first < lines; first += kStyleChunk) {
        StyleLines(first, std::min(first + kStyleChunk, lines) - 1);
        if (!progress.Step(double(first + kStyleChunk) / double(lines)))
            return;
    }
    // Every block folded, the inner ones too: unfolding one shows its
    // children folded, one level at a time.
    long hiddenTo = -1;
    for (long line = 0; line < lines; ++line) {
        if (!IsFoldHeader(line))
            continue;
        // A block of one line has nothing to fold.
        const long last = Send(Sci::SCI_GETLASTCHILD, static_cast<unsigned long>(line), -1);
        if (last <= line)
            continue;
        Send(Sci::SCI_SETFOLDEXPANDED, static_cast<unsigned long>(line), 0L);
        if (line > hiddenTo) {
            Send(Sci::SCI_HIDELINES, static_cast<unsigned long>(line + 1), last);
            hiddenTo = last;
        }
    }
    CaretToVisibleLine();
}

void CScintillaWnd::UnfoldAll()
{
    if (!m_pEditor)
        return;
    // Folded lines are found as the component keeps them, without a walk
    // over every line.
    for (long line = Send(Sci::SCI_CONTRACTEDFOLDNEXT, 0); line >= 0;
         line = Send(Sci::SCI_CONTRACTEDFOLDNEXT, static_cast<unsigned long>(line + 1)))
        Send(Sci::SCI_SETFOLDEXPANDED, static_cast<unsigned long>(line), 1L);
    Send(Sci::SCI_SHOWLINES, 0, std::max(LineCount() - 1, 0L));
    Send(Sci::SCI_SCROLLCARET);
}

long CScintillaWnd::BlockAtCaret()
{
    const long line = Send(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(CaretPosition()));
    // The block's first line is the nearest fold header above whose level
    // is below the caret line's. The levels of the lines walked must be
    // those of a full styling, so a stretch above the caret is styled, a
    // longer one each time the block begins beyond it.
    for (long reach = kFirstReach;; reach *= 2) {
        const long from = std::max(0L, line - reach);
        StyleLines(from, line);
        if (IsFoldHeader(line))
            return line;
        const long parent = Send(Sci::SCI_GETFOLDPARENT, static_cast<unsigned long>(line));
        if (parent >= from || from == 0)
            return parent;
    }
}

void CScintillaWnd::ToggleFoldAtCaret()
{
    if (!m_pEditor)
        return;
    const long header = BlockAtCaret();
    if (header < 0)
        return;
    static_cast<CEditorWidget *>(m_pEditor)->Styler().StyleFoldBlock(header);
    Send(Sci::SCI_TOGGLEFOLD, static_cast<unsigned long>(header));
    CaretToVisibleLine();
}
