/*
 * Hosts one window per tab and keeps an image index for each, from which the tab icons are
 * rebuilt. Showing or hiding icons, a new image list, an inserted tab and a palette change all end
 * in applyIcons, so images and pages may arrive in either order.
 */
#include "TabControl.h"

#include "ImageContrast.h"

#include <QEvent>
#include <QStackedWidget>
#include <QTabBar>

CTabControl::CTabControl()
{
    // The handler is looked up at each change, so it may be set or replaced after construction.
    connect(this, &QTabWidget::currentChanged, this, [this](int index) {
        if (m_onSelChange)
            m_onSelChange(index);
    });
}

bool CTabControl::Create(QWidget *parent, unsigned id)
{
    setParent(parent);
    m_nID = id;
    setIconSize(QSize(16, 16));
    show();
    return true;
}

void CTabControl::SetAppearance(int appearance)
{
    setDocumentMode(appearance == 3);
    tabBar()->setDrawBase(appearance == 3);
}

void CTabControl::EnableHotTracking(bool on)
{
    // Tabs under the mouse get the style's hover look.
    tabBar()->setAttribute(Qt::WA_Hover, on);
    tabBar()->setMouseTracking(on);
}

void CTabControl::ShowIcons(bool on)
{
    m_bShowIcons = on;
    applyIcons();
}

void CTabControl::SetIcons(std::vector<QPixmap> icons)
{
    m_icons = std::move(icons);
    applyIcons();
}

int CTabControl::InsertItem(int index, const QString &caption, QWidget *window, int image)
{
    const int at = insertTab(index, window, caption);
    // insertTab returns where the tab really went: index -1 with two tabs appends and gives 2, and
    // the image has to go into that same slot.
    m_itemImages.insert(m_itemImages.begin() + at, image);
    applyIcons();
    return at;
}

QWidget *CTabControl::PageParent()
{
    // The tab widget keeps its pages in a stack of its own.
    if (auto *stack = findChild<QStackedWidget *>(QString(), Qt::FindDirectChildrenOnly))
        return stack;
    return this;
}

int CTabControl::GetItemImage(int index) const
{
    return index >= 0 && index < int(m_itemImages.size()) ? m_itemImages[size_t(index)] : -1;
}

void CTabControl::changeEvent(QEvent *event)
{
    QTabWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        applyIcons();
}

void CTabControl::applyIcons()
{
    // The tabs are drawn on the window's colour.
    const QColor background = BackgroundColour(*tabBar());
    for (int i = 0; i < count() && i < int(m_itemImages.size()); ++i) {
        const int image = m_itemImages[size_t(i)];
        const bool has = m_bShowIcons && image >= 0 && image < int(m_icons.size());
        // Starts from the stored pixmap each time, so repeated palette changes do not pile up.
        setTabIcon(i, has ? QIcon(LegibleOn(m_icons[size_t(image)], background)) : QIcon());
    }
}
