/*
 * Makes a label act as a link: a left press arms it, and a left release inside it calls Open,
 * which gives the address to the opener, or to the user prompt when none is set.
 */
#include "HyperLink.h"

#include "UserPrompt.h"

#include <QMouseEvent>

CHyperLink::CHyperLink(QWidget *parent) : QLabel(parent)
{
    setCursor(Qt::PointingHandCursor);
}

void CHyperLink::SetURL(const QString &url)
{
    m_strUrl = url;
    setToolTip(url);
}

void CHyperLink::SetOpener(std::function<void(const QString &)> opener)
{
    m_opener = std::move(opener);
}

void CHyperLink::Open()
{
    if (m_strUrl.isEmpty())
        return;
    if (m_opener)
        m_opener(m_strUrl);
    else
        UserPrompt().OpenUrl(m_strUrl);
}

void CHyperLink::mousePressEvent(QMouseEvent *event)
{
    // Pressing another button meanwhile disarms the link.
    m_bPressed = event->button() == Qt::LeftButton;
    event->accept();
}

void CHyperLink::mouseReleaseEvent(QMouseEvent *event)
{
    // A click is a press and a release on the link; letting go elsewhere
    // changes the user's mind.
    const bool click = m_bPressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_bPressed = false;
    event->accept();
    if (click)
        Open();
}
