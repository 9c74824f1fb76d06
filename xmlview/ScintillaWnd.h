#pragma once
// The editor window: one editing component that fills this window, driven
// only by the component's own messages. The component holds the text as
// UTF-8, so every position, length and column here counts UTF-8 bytes, and
// every text goes in and comes out as NUL-terminated UTF-8.
#include "Wnd.h"

#include <QRect>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CChangeJournal;
class CLoadedText;
class QsciScintillaBase;
class QResizeEvent;

// The window style bits callers pass to Create, with the framework's values.
#ifndef WS_CHILD
#define WS_CHILD 0x40000000UL
#endif
#ifndef WS_VISIBLE
#define WS_VISIBLE 0x10000000UL
#endif

class CScintillaWnd : public CWnd {
    Q_OBJECT

public:
    // Search flags in the component's encoding, combined by OR.
    static constexpr int kFindWholeWord = 2;
    static constexpr int kFindMatchCase = 4;
    static constexpr int kFindRegExp = 0x00200000;

    CScintillaWnd();
    ~CScintillaWnd() override;

    virtual void SetFindFlags(int flags);
    // Fails, creating nothing, unless the editor classes were registered at
    // start-up, or when this window was already created. style honours
    // WS_VISIBLE; id is kept for GetDlgCtrlID.
    virtual bool Create(const QString &windowName, unsigned long style,
                        const QRect &rect, QWidget *parent, int id);
    virtual void SetUtf8Text(const char *text);
    virtual bool LoadXmlText(const char *text);
    // A document of the component's own for a text of size bytes, loaded
    // piece by piece while this editor goes on showing its text; null
    // before Create. Throws std::bad_alloc.
    std::unique_ptr<CLoadedText> LoadAside(size_t size);
    // Shows a text loaded aside, set up as LoadXmlText sets up its text.
    bool LoadXmlText(CLoadedText &loaded);
    // A new NUL-terminated copy of the whole text; the caller releases it
    // with delete[]. Null when the memory could not be had.
    virtual char *GetUtf8Text();
    virtual int LineNumberDigits();
    virtual int LineNumberMarginWidth();
    virtual void ShowLineNumbers(bool show);
    virtual void ShowMarkerMargin(bool show);
    virtual void ShowFoldMargin(bool show);
    virtual void Cut();
    virtual void Copy();
    virtual void Paste();
    virtual void Clear();
    virtual void Undo();
    virtual void Redo();
    virtual bool CanUndo();
    virtual bool CanRedo();
    virtual bool CanPaste();
    virtual void SelectAll();
    virtual long CaretLine();   // 1-based
    virtual long CaretColumn(); // 1-based, in characters, a tab counting one
    virtual long CaretPosition();
    virtual int CaretStyle();
    // colour is 0x00BBGGRR, the layout the component takes.
    virtual void SetStyleFore(int style, quint32 colour);
    // The rest of a colour scheme (a skin's), in the same layout. None of
    // them touches the text or its styling: the view is only repainted.
    virtual void SetStyleBack(int style, quint32 colour);
    // The caret, and the background of the caret's line when showLine.
    virtual void SetCaretColours(quint32 caret, bool showLine, quint32 lineBack);
    // Without useFore a selection keeps the text's own colours.
    virtual void SetSelectionColours(bool useFore, quint32 fore, quint32 back);
    // Without use the fold margin is drawn in the component's own chrome.
    virtual void SetFoldMarginColours(bool use, quint32 back, quint32 highlight);
    virtual void SetMarkerColours(int marker, quint32 fore, quint32 back);
    virtual bool IsOvertype();
    virtual void SetOvertype(bool on);
    virtual void ApplyXmlSettings();
    // The set-up's XML colours (0x00BBGGRR) of the styles it colours, on
    // the component's black on white: what ApplyXmlSettings gives the text
    // and what paper shows whatever the skin.
    struct StyleColour {
        int style;
        quint32 colour;
    };
    static const std::vector<StyleColour> &XmlColours();
    virtual void HighlightBraces();
    virtual void HandleMarginClick(int margin, long position);
    // Bookmark lines are 1-based.
    virtual int SetBookmark(long line);
    virtual void RemoveBookmark(long line);
    virtual bool IsBookmarked(long line);
    // Both return the 0-based line moved to, or a negative value when there
    // is no bookmark in that direction; neither wraps around.
    virtual long NextBookmark();
    virtual long PrevBookmark();
    virtual void MoveCaret(long position);
    virtual long LineCount();
    // The caret to the start of the 1-based line, unfolded and in view.
    virtual void GoToLine(long line);
    // Searches with the search flags. Forwards from the end of the
    // selection (the caret when nothing is selected) to the end of the
    // text; backwards for a match that ends at or before the start of the
    // selection. A match of no characters (a regular expression can have
    // one) is no hit. A hit is selected, caret at its end, unfolded and
    // scrolled into view; the keyboard focus stays where it is. False when
    // nothing was found or the user cancelled a long search
    // (SearchCancelled tells which). An empty text finds nothing.
    virtual bool FindForward(const char *text);
    virtual bool FindBackward(const char *text);
    virtual void ReplaceSelection(const char *text);
    virtual long SelectionStart();
    virtual long SelectionEnd();
    // Whether the selection is exactly one match of text with the search
    // flags. For a regular expression the pattern has just matched the
    // selection, so a ReplaceSelection next fills in its groups.
    virtual bool IsSelectionMatch(const char *text);
    // One undo step; the bookmarks stay on their lines. The number of
    // replacements, or -1 when the user cancelled it, the text then as it
    // was before.
    virtual int ReplaceAllMatches(const char *findText, const char *replaceText,
                                  bool withinSelection);
    // Where the last replacement's text ends.
    virtual long TargetEnd();
    // The last search or replace-all was stopped by the user.
    bool SearchCancelled() const { return m_bSearchCancelled; }
    // Where the selection's first line shows on the screen, in global
    // coordinates; empty when it is not in view.
    QRect SelectionScreenRect();
    // A caret moved into a folded block unfolds it; folding a block around
    // the caret does not.
    void RevealCaret();
    // Folding (ScintillaWndFold.cpp). Every block folded, the inner ones
    // too; every block unfolded; the innermost block holding the caret
    // folded or unfolded. A caret that a fold hides goes to the folded
    // line that shows it. Fold all shows its progress and stops on Esc,
    // folding nothing.
    void FoldAll();
    void UnfoldAll();
    void ToggleFoldAtCaret();
    // The text as it is now counts as saved.
    virtual void SetSavePoint();
    // The whole text where the component keeps it, without a copy: valid
    // until the text next changes. Reading it allocates nothing, so it works
    // when memory has run out, also on a text that takes no more changes.
    std::string_view TextInPlace();
    // While read-only the text cannot change, by the user or otherwise.
    void SetReadOnly(bool readOnly);
    // Copies the bytes from start to end, and a NUL, into into (end - start
    // + 1 bytes), leaving the component's gap where it is: moving it would
    // cost as much as the text behind it.
    void CopyText(long start, long end, char *into);
    // Replaces the whole text as one undo step; the caret goes to the start.
    // False when memory ran out (the user has been told).
    bool ReplaceAllText(std::string_view text);
    // Replaces the bytes from start to end with text as one undo step, the
    // rest of the text untouched; the caret goes to the start of the new
    // text. False when memory ran out (the user has been told).
    bool ReplaceRange(long start, long end, std::string_view text);

    // Running out of memory (ScintillaWndMemory.cpp). The component does not
    // survive it in the middle of a change: the text stops taking changes,
    // and its buffers can no longer be trusted with one. Such a text is
    // given up for a fresh one, with the set-up, bookmarks and caret of the
    // old.
    //
    // After a failure somewhere in the component during an action that made
    // the changes in action: a text that still takes changes stays; else
    // the text before the action, or where that is not known the text as
    // the component holds it, is put in a fresh one. The user is told which.
    void RecoverFromOutOfMemory(const CChangeJournal &action);
    // Whether the text still takes changes.
    bool TakesChanges();
    // The text and its undo history are given up for an empty text.
    void DiscardText();
    // A text to put back, and whether it is the text of the save point.
    struct CRestoredText {
        std::string text;
        bool saved = false;
    };
    // A failed change that knows what the text was: the text restored gives
    // (it may throw std::bad_alloc) replaces the one that takes no changes.
    // False, the text left read-only as it is, when there was no memory.
    bool RestoreText(const std::function<CRestoredText()> &restored);
    // Several such replacements as one undo step: ranges of the text as it
    // is now, none overlapping, given from the last in the text to the
    // first; the caret goes to the start of the first. False when memory
    // ran out (the user has been told).
    struct Replacement {
        long start;
        long end;
        std::string_view text;
    };
    bool ReplaceRanges(const std::vector<Replacement> &replacements);

    // Styles lines first to last (0-based) now, as a full styling would;
    // the editor otherwise styles only what it shows.
    void StyleLines(long first, long last);

    // The component's widget, null before Create: the view feeds it keys and
    // prints from it.
    QsciScintillaBase *Editor() const { return m_pEditor; }
    int GetDlgCtrlID() const { return m_nCtrlId; }

    bool m_bLineNumbers = true;
    bool m_bMarkerMargin = true;
    bool m_bFoldMargin = true;
    int m_nFindFlags = 0;

signals:
    // The component's notifications the view acts on.
    void savePointLeft();
    // A restored text is the saved one again.
    void savePointRestored();
    void updateUi();
    // A fresh text replaced the one that ran out of memory: what was noted
    // about the old one (its error mark) is gone.
    void textReplaced();
    void marginClicked(int margin, long position);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    long Send(unsigned int msg, unsigned long wParam = 0, long lParam = 0) const;
    long Send(unsigned int msg, unsigned long wParam, const void *lParam) const;
    long Send(unsigned int msg, const char *wParam, const char *lParam) const;
    long SearchBoundEnd(bool withinSelection);
    void FitLineNumberMargin();
    // What every load ends with: nothing to undo, saved, the caret at the top.
    void FinishLoad();
    bool Find(const char *text, bool forward);
    // Unfolds what hides the line.
    void ShowLine(long line);
    void ShowMatch(long start, long end);
    bool IsFoldHeader(long line) const;
    // The first line of the innermost block holding the caret; -1 when it
    // is in none.
    long BlockAtCaret();
    void CaretToVisibleLine();
    // Puts text in place of the text that takes no changes.
    void ReplaceDocument(const CRestoredText &restored, const std::vector<long> &bookmarks);
    std::vector<long> BookmarkLines();
    // The set-up that belongs to the text rather than the window: a fresh
    // text starts without it.
    void ApplyDocumentSettings();
    // Runs a change; out of memory, recovers and tells the user.
    void Change(const std::function<void()> &change);

    QsciScintillaBase *m_pEditor = nullptr;
    std::unique_ptr<QsciScintillaBase> m_pLoader;  // shows nothing; makes LoadAside's documents
    int m_nCtrlId = 0;
    int m_nMarginDigits = 0;  // LineNumberDigits the margin was sized for
    bool m_bSearchCancelled = false;
    long m_nRevealedCaret = -1;  // the caret position RevealCaret last saw
};
