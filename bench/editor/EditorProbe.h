#pragma once
// Times what the user does to one editing component: a key, a jump, a drag
// of the scroll bar, each from the input event until the event has been
// handled and the paint it causes is done. Both the program's editor and
// the bare component are measured through this one class, so the two
// figures mean the same thing.
#include <QObject>

#include <functional>
#include <string_view>

class QScrollBar;
class QsciScintillaBase;

class CEditorProbe : public QObject {
public:
    explicit CEditorProbe(QsciScintillaBase *editor);
    ~CEditorProbe() override;

    // Seconds from the start of action until the events it caused have been
    // handled and the viewport has painted the result.
    double Time(const std::function<void()> &action);
    // From now on the paints that end a time are those of viewport (another
    // page's view, such as the structure view's tree); null: the editor's.
    void WatchPaintsOf(QWidget *viewport);
    // The same wait without a clock: leaves nothing pending before the next
    // timed action.
    void Settle();

    // One press and release of key, through the shortcut handling, on the
    // widget that has the keyboard focus.
    double Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // Drags the vertical scroll bar's slider with the mouse until its middle
    // sits at fraction of the groove (1 is the end).
    double DragScrollBar(double fraction);
    // The same with another scroll bar, such as the tree's.
    double DragScrollBar(QScrollBar *bar, double fraction);

    // Untimed helpers for setting up a measurement.
    void MoveCaret(long position);
    void Undo();
    long LineCount() const;
    // Where the text of a 0-based line starts, after its indentation.
    long LineTextStart(long line) const;
    long CaretLine() const; // 0-based
    long FirstVisibleLine() const;
    long Length() const;
    // The text as the component holds it, without a copy.
    std::string_view Text() const;

    QsciScintillaBase *Editor() const { return m_pEditor; }
    // Times the event loop ran out of passes before it was idle.
    int Overruns() const { return m_nOverruns; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *KeyTarget() const;

    QsciScintillaBase *m_pEditor;
    QWidget *m_pWatched;
    int m_nPaints = 0;
    int m_nEvents = 0;
    int m_nOverruns = 0;
};
