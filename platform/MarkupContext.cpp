/*
 * Turns window events into hyperlink behaviour over a tree the caller owns. Each mouse or tooltip
 * event is resolved to a link by hit testing, and a left press and release on the same link raises
 * Click through the registered handlers. Between events the context remembers the pressed link's
 * serial and the window whose cursor it has replaced, along with that window's former cursor.
 */
#include "MarkupContext.h"

#include "MarkupInlines.h"
#include "MarkupParser.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QToolTip>
#include <QWidget>

CMarkupContext::CMarkupContext() = default;

CMarkupContext::~CMarkupContext() = default;

std::unique_ptr<CMarkupUIElement> CMarkupContext::Parse(const QString &markup)
{
    CMarkupParser parser;
    std::unique_ptr<CMarkupUIElement> root = parser.Parse(markup);
    // Copied on success too, so that an earlier failure's message does not linger.
    m_strParseError = parser.GetError();
    return root;
}

void CMarkupContext::AddHandler(CMarkupRoutedEvent event, CMarkupEventHandler handler)
{
    // Empty handlers are dropped here, which lets RaiseEvent call each stored one without a test.
    if (handler)
        m_handlers.push_back({event, std::move(handler)});
}

void CMarkupContext::RaiseEvent(CMarkupElement *source, CMarkupRoutedEventArgs *args)
{
    // A copy, so a handler that adds handlers does not disturb the loop.
    const std::vector<Handler> handlers = m_handlers;
    for (const Handler &handler : handlers) {
        // Tested before each handler, so arguments that arrive already handled reach none.
        if (args->IsHandled())
            break;
        if (handler.event == args->GetEvent())
            handler.function(source, args);
    }
}

CMarkupHyperlink *CMarkupContext::hyperlinkAt(CMarkupUIElement *root, const QPointF &point)
{
    if (!root || root->GetVisibility() != CMarkupVisibility::Visible)
        return nullptr;
    // The hit may be an element nested in a link, so the walk goes up through the parents until it
    // meets one.
    for (CMarkupElement *e = root->InputHitTest(point); e; e = e->GetParent()) {
        if (auto *link = dynamic_cast<CMarkupHyperlink *>(e))
            return link;
    }
    return nullptr;
}

void CMarkupContext::setHandCursor(QWidget *window, bool hand)
{
    if (!hand) {
        restoreCursor();
        return;
    }
    // The cursor is saved only on entering a window. Saving it on each move would store the hand
    // itself on the second move, and the window would never get its own cursor back.
    if (m_pCursorWindow != window) {
        restoreCursor();
        m_pCursorWindow = window;
        m_bWindowHadCursor = window->testAttribute(Qt::WA_SetCursor);
        m_savedCursor = window->cursor();
    }
    window->setCursor(Qt::PointingHandCursor);
}

void CMarkupContext::restoreCursor()
{
    if (QWidget *window = m_pCursorWindow) {
        // A window that merely inherited its cursor is unset rather than given the saved one, so
        // it goes on following its parent.
        if (m_bWindowHadCursor)
            window->setCursor(m_savedCursor);
        else
            window->unsetCursor();
    }
    m_pCursorWindow = nullptr;
}

bool CMarkupContext::OnWndMsg(QWidget *window, QEvent *event, CMarkupUIElement *root)
{
    if (!window || !event)
        return false;
    switch (event->type()) {
    case QEvent::MouseMove: {
        CMarkupHyperlink *link = hyperlinkAt(root, static_cast<QMouseEvent *>(event)->position());
        setHandCursor(window, link != nullptr);
        return link != nullptr;
    }
    case QEvent::Leave:
        restoreCursor();
        return false;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        CMarkupHyperlink *link = hyperlinkAt(root, mouse->position());
        if (event->type() == QEvent::MouseButtonPress) {
            // A press away from any link stores 0, which also forgets an earlier press whose
            // release never arrived.
            m_nPressedSerial = link ? link->GetSerial() : 0;
            return link != nullptr;
        }
        // Taken and cleared before handlers run, so one press serves one release at most. Pressing
        // on serial 7 and releasing on 9 raises nothing, yet the release still counts as handled
        // because a link lies under it.
        const std::uint64_t pressed = m_nPressedSerial;
        m_nPressedSerial = 0;
        if (link && link->GetSerial() == pressed) {
            CMarkupRoutedEventArgs args(CMarkupRoutedEvent::Click, link);
            RaiseEvent(link, &args);
        }
        return link != nullptr;
    }
    // No serial is stored here, and the first release has cleared the old one, so the release that
    // ends the double click finds 0 to compare with.
    case QEvent::MouseButtonDblClick:
        // The second press of a double click is not a second click: one
        // gesture opens a link once.
        return hyperlinkAt(root, static_cast<QMouseEvent *>(event)->position()) != nullptr;
    case QEvent::ToolTip: {
        auto *help = static_cast<QHelpEvent *>(event);
        CMarkupHyperlink *link = hyperlinkAt(root, help->pos());
        if (!link)
            return false;
        const QString tip = link->GetToolTip();
        if (tip.isEmpty()) {
            // Removes a tip that may still be showing for another link.
            QToolTip::hideText();
        } else {
            // The tip stays up while the mouse is over the line under it.
            QRect area;
            // A link broken over lines has several rectangles; only one under the mouse is used,
            // rounded outwards to whole pixels.
            for (const QRectF &rect : link->GetRects()) {
                if (rect.contains(help->pos()))
                    area = rect.toAlignedRect();
            }
            QToolTip::showText(help->globalPos(), tip, window, area);
        }
        return true;
    }
    default:
        return false;
    }
}
