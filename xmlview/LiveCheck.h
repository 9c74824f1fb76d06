#pragma once
// Checks the text while the user types. About 300 ms after the last change
// the text is copied, a slice between events so that no key waits for the
// copy, and the runtime checks the copy on a thread of its own; a change
// meanwhile starts it all again. An error is marked where it is, with an
// indicator in the text and a marker in the margin, neither of which makes
// the component style the whole text, and its message goes to the message
// pane; a valid text clears them.
#include "SlicedTextCopy.h"
#include "TextChecker.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>

class CFrameWnd;
class CScintillaWnd;

class CLiveCheck : public QObject {
    Q_OBJECT

public:
    // frame gives the window whose message pane shows the errors; null
    // when there is none.
    CLiveCheck(CScintillaWnd &editor, std::function<CFrameWnd *()> frame);
    ~CLiveCheck() override;

    // How long the text must stay unchanged before it is checked; tests
    // may shorten it.
    static constexpr int kQuietMs = 300;
    void SetQuietMs(int ms) { m_quiet.setInterval(ms); }

    // New text from the runtime, valid as it comes: nothing to check.
    void Loaded();
    // The editor's text was rebuilt after running out of memory: the marks
    // were the old text's, and the new one is checked like any change.
    void TextReplaced();
    // A verdict on the text as it is now, from a check or from a save.
    void Show(bool valid, const QString &message);
    // Puts the caret at the error; false when there is none to go to.
    bool GoToError();
    bool CanGoToError() const { return !m_bValid && ErrorPosition() >= 0; }

    bool IsValid() const { return m_bValid; }
    // The runtime's message on the text; empty while it is valid.
    const QString &Message() const { return m_strMessage; }
    // The error's place in the text; -1 when there is none.
    long ErrorPosition() const;

    // The editor's indicator and marker for the error.
    static constexpr int kErrorIndicator = 8;
    static constexpr int kErrorMarker = 1;

signals:
    // A verdict was shown (tests wait for it instead of sleeping).
    void shown();

private:
    void OnChanged();
    void BeginCopy();
    void OnChecked(quint64 ticket, bool valid, const QString &message);
    void ClearMarks();
    void DefineMarks();
    // The message pane shows text; an older message of ours gives way,
    // anything else in the pane stays unless text is an error.
    void ShowInPane(const QString &text);
    long Send(unsigned msg, unsigned long wParam = 0, long lParam = 0) const;
    // The position of a 1-based character column on a 0-based line; a
    // column past the line's end is its end.
    long PositionOf(long line, long column) const;

    CScintillaWnd &m_editor;
    std::function<CFrameWnd *()> m_frame;
    CTextChecker m_checker;
    QTimer m_quiet;      // runs from the last change until the copy begins
    uint64_t m_nTicket = 0;  // counts the changes: the text a verdict is for
    CSlicedTextCopy m_copy;  // after m_checker, which it hands the copy to
    bool m_bValid = true;
    QString m_strMessage;
    // Where the error is: its line by the margin marker's handle, which
    // moves with the line as text comes and goes above it, and the column.
    int m_nMarkerHandle = -1;
    long m_nErrorColumn = 0;
};
