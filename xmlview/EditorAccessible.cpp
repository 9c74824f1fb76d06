/*
 * Answers a screen reader's or other assistive tool's questions about the editor by sending
 * messages to the editing component. Qt gets the interface through a factory that must be
 * installed first. Tools speak in character offsets and the component in byte positions, so
 * offsets coming in pass through positionOf and positions going out through offsetOf. No text or
 * position is cached here: each answer is read from the component when asked for.
 */
#include "EditorAccessible.h"

#include "EditorWidget.h"

#include <Qsci/qsciscintillabase.h>

#include <QByteArray>

namespace {
using Sci = QsciScintillaBase;

QAccessibleInterface *editorFactory(const QString &className, QObject *object)
{
    // The most derived class is asked first, so this is found before the
    // component's own interface for its base class.
    if (className == QLatin1String(CEditorWidget::staticMetaObject.className()) && object
        && object->isWidgetType())
        return new CEditorAccessible(static_cast<QsciScintillaBase *>(object));
    // Null leaves the object to the other factories.
    return nullptr;
}
} // namespace

CEditorAccessible::CEditorAccessible(QsciScintillaBase *editor)
    : QAccessibleWidget(editor, QAccessible::EditableText)
{
}

void CEditorAccessible::Install()
{
    // The initializer of a static local runs once, so calling this for every widget built installs
    // a single factory.
    static const bool installed = [] {
        QAccessible::installFactory(editorFactory);
        return true;
    }();
    (void)installed;
}

void CEditorAccessible::NotifyCaretMoved(QsciScintillaBase *editor)
{
    // Must come before the count below, which walks the text up to the caret.
    if (!QAccessible::isActive())
        return;
    const long caret = editor->SendScintilla(Sci::SCI_GETCURRENTPOS);
    const int offset = int(editor->SendScintilla(Sci::SCI_COUNTCHARACTERS, 0UL, caret));
    QAccessibleTextCursorEvent event(editor, offset);
    QAccessible::updateAccessibility(&event);
}

QsciScintillaBase *CEditorAccessible::editor() const
{
    return static_cast<QsciScintillaBase *>(widget());
}

long CEditorAccessible::send(unsigned msg, unsigned long wParam, long lParam) const
{
    return editor()->SendScintilla(msg, wParam, lParam);
}

int CEditorAccessible::offsetOf(long position) const
{
    return int(send(Sci::SCI_COUNTCHARACTERS, 0, position));
}

long CEditorAccessible::positionOf(int offset) const
{
    if (offset <= 0)
        return 0;
    // Counts characters from position 0: in "éa", offset 1 gives position 2, because é takes two
    // bytes.
    const long position = send(Sci::SCI_POSITIONRELATIVE, 0, offset);
    // Past the end the component answers 0.
    return position > 0 ? position : send(Sci::SCI_GETLENGTH);
}

void *CEditorAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // The caller gets a bare void pointer, so the cast must pick the text interface's own base;
    // with two bases its address can differ from this.
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessible::State CEditorAccessible::state() const
{
    QAccessible::State s = QAccessibleWidget::state();
    s.editable = send(Sci::SCI_GETREADONLY) == 0;
    s.multiLine = true;
    s.focusable = true;
    return s;
}

void CEditorAccessible::selection(int selectionIndex, int *startOffset, int *endOffset) const
{
    *startOffset = *endOffset = 0;
    // The component's main selection is the only one reported, as index 0; any other index leaves
    // both offsets 0.
    if (selectionIndex != 0 || selectionCount() == 0)
        return;
    *startOffset = offsetOf(send(Sci::SCI_GETSELECTIONSTART));
    *endOffset = offsetOf(send(Sci::SCI_GETSELECTIONEND));
}

int CEditorAccessible::selectionCount() const
{
    return send(Sci::SCI_GETSELECTIONSTART) != send(Sci::SCI_GETSELECTIONEND) ? 1 : 0;
}

void CEditorAccessible::addSelection(int startOffset, int endOffset)
{
    setSelection(0, startOffset, endOffset);
}

void CEditorAccessible::removeSelection(int selectionIndex)
{
    // Collapses the selection onto the caret; the text stays.
    if (selectionIndex == 0)
        send(Sci::SCI_SETEMPTYSELECTION, static_cast<unsigned long>(send(Sci::SCI_GETCURRENTPOS)));
}

void CEditorAccessible::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    // The start becomes the anchor and the end the caret. positionOf never returns a negative
    // position, which SCI_SETSEL would treat specially.
    if (selectionIndex == 0)
        send(Sci::SCI_SETSEL, static_cast<unsigned long>(positionOf(startOffset)), positionOf(endOffset));
}

int CEditorAccessible::cursorPosition() const
{
    return offsetOf(send(Sci::SCI_GETCURRENTPOS));
}

void CEditorAccessible::setCursorPosition(int position)
{
    send(Sci::SCI_GOTOPOS, static_cast<unsigned long>(positionOf(position)));
}

QString CEditorAccessible::text(int startOffset, int endOffset) const
{
    const long start = positionOf(startOffset);
    // A negative end offset means the end of the text.
    const long end = endOffset < 0 ? send(Sci::SCI_GETLENGTH) : positionOf(endOffset);
    if (end <= start)
        return QString();
    QByteArray bytes(int(end - start), '\0');
    struct {
        long cpMin;
        long cpMax;
        char *text;
    } range{start, end, nullptr};
    // One byte more than the range, for the zero the component writes after it. For "né", offsets
    // 0 to 2 are positions 0 to 3, so the buffer has 4 bytes.
    QByteArray buffer(int(end - start) + 1, '\0');
    range.text = buffer.data();
    editor()->SendScintilla(Sci::SCI_GETTEXTRANGE, 0UL, &range);
    return QString::fromUtf8(buffer.constData(), int(end - start));
}

int CEditorAccessible::characterCount() const
{
    return offsetOf(send(Sci::SCI_GETLENGTH));
}

QRect CEditorAccessible::characterRect(int offset) const
{
    const long position = positionOf(offset);
    const int x = int(send(Sci::SCI_POINTXFROMPOSITION, 0, position));
    const int y = int(send(Sci::SCI_POINTYFROMPOSITION, 0, position));
    const long line = send(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(position));
    const int height = int(send(Sci::SCI_TEXTHEIGHT, static_cast<unsigned long>(line)));
    const long next = send(Sci::SCI_POSITIONAFTER, static_cast<unsigned long>(position));
    // At a line's end the next position is on the following line, further left: 20 - 80 would give
    // -60, so the width is kept at 1 or more.
    const int width = qMax(1, int(send(Sci::SCI_POINTXFROMPOSITION, 0, next)) - x);
    const QPoint topLeft = editor()->viewport()->mapToGlobal(QPoint(x, y));
    return QRect(topLeft, QSize(width, height));
}

int CEditorAccessible::offsetAtPoint(const QPoint &point) const
{
    const QPoint local = editor()->viewport()->mapFromGlobal(point);
    // This variant answers -1 when the point is not close to any text, and that is passed on.
    const long position = send(Sci::SCI_POSITIONFROMPOINTCLOSE, static_cast<unsigned long>(local.x()), local.y());
    return position < 0 ? -1 : offsetOf(position);
}

void CEditorAccessible::scrollToSubstring(int startIndex, int endIndex)
{
    // The second argument is the end kept in view when the range does not fit, so the start wins.
    send(Sci::SCI_SCROLLRANGE, static_cast<unsigned long>(positionOf(endIndex)), positionOf(startIndex));
}

// Reports no attributes, over an empty range at the offset asked for.
QString CEditorAccessible::attributes(int offset, int *startOffset, int *endOffset) const
{
    *startOffset = *endOffset = offset;
    return QString();
}
