// The editor window when memory runs out.
//
// The component lets std::bad_alloc pass through it. Thrown in the middle
// of a change, it leaves the text's guard against nested changes set, so
// every later change (an undo too) is silently refused; and a buffer whose
// growth failed may believe it has room it does not have. Such a text is
// read, never changed again: it is given up for a fresh one. Reading stays
// safe, since a failed growth leaves the buffer's contents, with its gap at
// the end, untouched.
#include "ScintillaWnd.h"

#include "ChangeJournal.h"
#include "EditorWidget.h"
#include "MemoryGuard.h"
#include "resource.h"

#include <Qsci/qsciscintillabase.h>

#include <algorithm>
#include <new>

namespace {
using Sci = QsciScintillaBase;
constexpr int kBookmarkMarker = 0;
} // namespace

void CScintillaWnd::Change(const std::function<void()> &change)
{
    if (!m_pEditor)
        return;
    CChangeJournal &journal = static_cast<CEditorWidget *>(m_pEditor)->Journal();
    journal.Begin();
    try {
        change();
    } catch (const std::bad_alloc &) {
        const CChangeJournal action = journal.TakeOver();
        journal.End();
        RecoverFromOutOfMemory(action);
        return;
    }
    journal.End();
}

bool CScintillaWnd::TakesChanges()
{
    if (!m_pEditor)
        return true;
    // A read-only text refuses every change anyway; none can have failed.
    if (Send(Sci::SCI_GETREADONLY))
        return true;
    // One blank added and taken away again, outside the undo history: a
    // text that refuses it is stuck in the change that failed.
    const long length = Send(Sci::SCI_GETLENGTH);
    const bool collecting = Send(Sci::SCI_GETUNDOCOLLECTION) != 0;
    bool takes = false;
    try {
        Send(Sci::SCI_SETUNDOCOLLECTION, 0);
        Send(Sci::SCI_INSERTTEXT, static_cast<unsigned long>(length), " ");
        takes = Send(Sci::SCI_GETLENGTH) == length + 1;
        if (takes)
            Send(Sci::SCI_DELETERANGE, static_cast<unsigned long>(length), 1L);
    } catch (const std::bad_alloc &) {
        takes = false;
    }
    Send(Sci::SCI_SETUNDOCOLLECTION, collecting ? 1 : 0);
    return takes;
}

void CScintillaWnd::RecoverFromOutOfMemory(const CChangeJournal &action)
{
    if (TakesChanges()) {
        // Nothing was half done to the text: whatever ran out of memory
        // (a copy, a search, the component's drawing) left no change
        // unfinished, and those finished are steps to undo like any other.
        TellOutOfMemory(IDS_OUT_OF_MEMORY);
        return;
    }
    const std::string_view now = TextInPlace();
    bool known = false;
    const bool restored = RestoreText([&] {
        std::optional<std::string> before = action.Before(now);
        known = before.has_value();
        // Not known: the text stays as the component holds it, and it is no
        // longer the one saved.
        return known ? CRestoredText{std::move(*before), action.WasSaved()} : CRestoredText{std::string(now), false};
    });
    if (restored)
        TellOutOfMemory(known ? IDS_OUT_OF_MEMORY : IDS_NO_MEMORY_TO_CHANGE);
}

bool CScintillaWnd::RestoreText(const std::function<CRestoredText()> &restored)
{
    const std::vector<long> bookmarks = BookmarkLines();
    // The history of a text that takes no changes is of no use, and its
    // memory is what the copy needs.
    Send(Sci::SCI_EMPTYUNDOBUFFER);
    try {
        ReplaceDocument(restored(), bookmarks);
        return true;
    } catch (const std::bad_alloc &) {
        // The stuck text is what is left; it can still be read and saved.
        SetReadOnly(true);
        TellOutOfMemory(IDS_NO_MEMORY_TO_EDIT);
        return false;
    }
}

std::vector<long> CScintillaWnd::BookmarkLines()
{
    std::vector<long> lines;
    for (long line = Send(Sci::SCI_MARKERNEXT, 0, 1L << kBookmarkMarker); line >= 0;
         line = Send(Sci::SCI_MARKERNEXT, static_cast<unsigned long>(line + 1), 1L << kBookmarkMarker))
        lines.push_back(line);
    return lines;
}

void CScintillaWnd::DiscardText()
{
    // A new empty text; the old one, and all the memory it holds, is
    // released with the component's last reference to it.
    Send(Sci::SCI_SETDOCPOINTER, 0, 0L);
    ApplyDocumentSettings();
    if (m_pEditor)
        static_cast<CEditorWidget *>(m_pEditor)->Styler().Reset();
    FitLineNumberMargin();
}

void CScintillaWnd::ReplaceDocument(const CRestoredText &restored, const std::vector<long> &bookmarks)
{
    const std::string &text = restored.text;
    const long caret = Send(Sci::SCI_GETCURRENTPOS);
    const long firstLine = Send(Sci::SCI_GETFIRSTVISIBLELINE);
    // The stuck text stays until the fresh one holds everything: should
    // that run out too, the user still has the text to save.
    const long stuck = Send(Sci::SCI_GETDOCPOINTER);
    Send(Sci::SCI_ADDREFDOCUMENT, 0, stuck);
    DiscardText();
    try {
        Send(Sci::SCI_SETUNDOCOLLECTION, 0);
        Send(Sci::SCI_APPENDTEXT, static_cast<unsigned long>(text.size()), text.data());
    } catch (const std::bad_alloc &) {
        Send(Sci::SCI_SETDOCPOINTER, 0, stuck);
        Send(Sci::SCI_RELEASEDOCUMENT, 0, stuck);
        if (m_pEditor)
            static_cast<CEditorWidget *>(m_pEditor)->Styler().Reset();
        throw;
    }
    Send(Sci::SCI_RELEASEDOCUMENT, 0, stuck);
    Send(Sci::SCI_SETUNDOCOLLECTION, 1);
    Send(Sci::SCI_EMPTYUNDOBUFFER);
    // The component's save point is the restored text, which is the saved
    // one only if it was: else no undo leads back to an unmodified text.
    m_bSavePointSaved = restored.saved;
    Send(Sci::SCI_SETSAVEPOINT);
    for (long line : bookmarks)
        Send(Sci::SCI_MARKERADD, static_cast<unsigned long>(line), static_cast<long>(kBookmarkMarker));
    MoveCaret(std::min(caret, static_cast<long>(text.size())));
    Send(Sci::SCI_SETFIRSTVISIBLELINE, static_cast<unsigned long>(firstLine));
    FitLineNumberMargin();
    emit textReplaced();
    // The document counts as changed unless this is the text it saved.
    if (restored.saved)
        emit savePointRestored();
    else
        emit savePointLeft();
}
