#pragma once
// Parses markup into element trees and gives their hyperlinks behaviour in
// a window: the hand cursor over a link, the link's tooltip, and the click
// event raised to the registered handlers. A window that shows a tree
// offers the context every event it gets (OnWndMsg) before handling it;
// the window needs mouse tracking for the cursor to follow the mouse.
//
// Drawing is the tree's own: in a paint event, root->Measure(size),
// root->Arrange(rect), root->Render(&painter), in the window's coordinates.
#include "MarkupEvents.h"
#include "MarkupUIElement.h"

#include <QCursor>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class CMarkupHyperlink;
class QEvent;
class QWidget;

class CMarkupContext {
public:
    CMarkupContext();
    virtual ~CMarkupContext();
    CMarkupContext(const CMarkupContext &) = delete;
    CMarkupContext &operator=(const CMarkupContext &) = delete;

    // The tree for markup, or null when it does not parse.
    std::unique_ptr<CMarkupUIElement> Parse(const QString &markup);
    // Why the last Parse returned null; empty after a successful one.
    QString GetParseError() const { return m_strParseError; }

    // Handlers are called in the order they were added until one marks the
    // event handled.
    void AddHandler(CMarkupRoutedEvent event, CMarkupEventHandler handler);
    void RaiseEvent(CMarkupElement *source, CMarkupRoutedEventArgs *args);

    // Offers one event of window, which shows root (arranged in window
    // coordinates). True when the event concerned a hyperlink and was
    // handled here; the window should then not handle it itself. A root
    // that is null or not visible takes no input.
    bool OnWndMsg(QWidget *window, QEvent *event, CMarkupUIElement *root);

private:
    struct Handler {
        CMarkupRoutedEvent event;
        CMarkupEventHandler function;
    };

    static CMarkupHyperlink *hyperlinkAt(CMarkupUIElement *root, const QPointF &point);
    // Shows the hand cursor while over a link and gives the window its own
    // cursor back after.
    void setHandCursor(QWidget *window, bool hand);
    void restoreCursor();

    QString m_strParseError;
    std::vector<Handler> m_handlers;

    // Serials rather than pointers: the tree may be replaced between a press
    // and its release.
    std::uint64_t m_nPressedSerial = 0;
    QPointer<QWidget> m_pCursorWindow;
    bool m_bWindowHadCursor = false;
    QCursor m_savedCursor;
};
