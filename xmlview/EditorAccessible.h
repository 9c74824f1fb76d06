#pragma once
// What assistive tools see of the editor. The component's own interface
// turns every change and every caret move into a character count from the
// top of the text, whether or not any tool listens; on a large list that
// made each keystroke take a second. This one counts only when a tool asks.
#include <QAccessibleWidget>

class QsciScintillaBase;

class CEditorAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit CEditorAccessible(QsciScintillaBase *editor);

    // Makes the editor widgets use this interface; once per program.
    static void Install();
    // Tells a listening tool that the caret moved; costs nothing when none
    // listens.
    static void NotifyCaretMoved(QsciScintillaBase *editor);

    void *interface_cast(QAccessible::InterfaceType type) override;
    QAccessible::State state() const override;

    void selection(int selectionIndex, int *startOffset, int *endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint &point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int *startOffset, int *endOffset) const override;

private:
    QsciScintillaBase *editor() const;
    long send(unsigned msg, unsigned long wParam = 0, long lParam = 0) const;
    // Tools count characters, the component counts UTF-8 bytes.
    int offsetOf(long position) const;
    long positionOf(int offset) const;
};
