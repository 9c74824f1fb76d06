/*
 * Lets the user rearrange the command bars by hand, through one filter on the whole application. A
 * press notes a pending source, a move past the drag distance turns it into a drag, and a release
 * drops it or, after a plain click, opens the menu that was clicked. Each step asks the hit test
 * which bar or open popup lies under the mouse, which control it touches and before which one a
 * drop would land. The bars themselves are changed only on a drop or from the context menu; then
 * the open popups read their items again and the change handler is called.
 */
#include "CustomizeMode.h"

#include "ResourceManager.h"
#include "resource.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleHints>
#include <QToolBar>
#include <QWidgetAction>

namespace {

using Control = CCommandBars::Control;
using Place = CCommandBars::Place;

// Sizing, hit testing and painting all take the height from here, so rows are hit where they are
// drawn.
int rowHeight(const QWidget *widget)
{
    return widget->fontMetrics().height() + 8;
}

// A path lists the control indexes that lead from a bar down to a menu, so a prefix is an
// enclosing menu or the menu itself: {2} is a prefix of {2, 0} and of {2}, but {2, 0} is not one
// of {2}. The size test comes first because std::equal would otherwise read past the end of path.
bool isPrefix(const std::vector<int> &prefix, const std::vector<int> &path)
{
    return prefix.size() <= path.size() && std::equal(prefix.begin(), prefix.end(), path.begin());
}

} // namespace

// --- The menus while customising ---------------------------------------------

CCustomizePopup::CCustomizePopup(CCommandBars *bars, const CCommandBars::Place &place)
    : QWidget(qobject_cast<QWidget *>(bars->parent()), Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_pBars(bars), m_place(place)
{
    setObjectName(QStringLiteral("CustomizePopup"));
    // close() also deletes the popup, which is why the mode keeps its popups as QPointers that
    // turn null.
    setAttribute(Qt::WA_DeleteOnClose);
    // Opening a menu leaves the active window as it is, so keyboard input stays where it was.
    setAttribute(Qt::WA_ShowWithoutActivating);
    Refresh();
}

// The popup works from its own list of items, so it has to be refreshed after a change to the
// bars; until then row numbers and painting follow the old list.
void CCustomizePopup::Refresh()
{
    m_items = m_pBars->Items(m_place);
    int width = 120;
    for (const Control &c : m_items) {
        const QString text = c.kind == Control::Popup ? c.caption : m_pBars->CommandCaption(c.id);
        // The part after a tab is not drawn, so it is not measured. The 48 pixels cover the
        // insets: a text 100 wide gives a width of 148, a row of 144 and, less the 24 and 8 that
        // paintEvent() leaves free, 112 for the text.
        width = std::max(width, fontMetrics().horizontalAdvance(text.section(QLatin1Char('\t'), 0, 0)) + 48);
    }
    // An empty menu still shows a row, to drop into.
    resize(width, rowHeight(this) * std::max(RowCount(), 1) + 4);
    update();
}

QRect CCustomizePopup::RowRect(int row) const
{
    // An empty rectangle contains no point, so a bad row can never be hit.
    if (row < 0 || row >= RowCount())
        return {};
    // The 2 pixels leave room for the frame. With rows 20 high, row 2 starts at y = 42.
    return QRect(2, 2 + row * rowHeight(this), width() - 4, rowHeight(this));
}

int CCustomizePopup::RowAt(const QPoint &pos) const
{
    for (int row = 0; row < RowCount(); ++row)
        if (RowRect(row).contains(pos))
            return row;
    return -1;
}

void CCustomizePopup::SetMark(int row)
{
    // Every mouse move of a drag sets the mark on all open popups, so a repaint is asked for only
    // when it moves.
    if (m_nMark != row) {
        m_nMark = row;
        update();
    }
}

void CCustomizePopup::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QPalette &p = palette();
    painter.fillRect(rect(), p.color(QPalette::Base));
    painter.setPen(p.color(QPalette::Mid));
    // An outline is drawn one pixel beyond the rectangle's width and height, hence the adjustment
    // that keeps it inside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    for (int row = 0; row < RowCount(); ++row) {
        const Control &c = m_items[size_t(row)];
        const QRect r = RowRect(row);
        painter.setPen(p.color(QPalette::Text));
        if (c.kind == Control::Separator) {
            painter.setPen(p.color(QPalette::Mid));
            painter.drawLine(r.left() + 8, r.center().y(), r.right() - 8, r.center().y());
            continue;
        }
        const QString caption = c.kind == Control::Popup ? c.caption : m_pBars->CommandCaption(c.id);
        painter.drawText(r.adjusted(24, 0, -8, 0), Qt::AlignVCenter | Qt::AlignLeft,
                         caption.section(QLatin1Char('\t'), 0, 0).remove(QLatin1Char('&')));
        if (c.kind == Control::Popup)
            painter.drawText(r.adjusted(0, 0, -8, 0), Qt::AlignVCenter | Qt::AlignRight, QStringLiteral("\u25B8"));
    }
    // The mark may equal the row count, for a drop after the last row: with three rows of 20 it is
    // drawn around y = 62, still inside the widget's height of 64.
    if (m_nMark >= 0) {
        const int y = 2 + m_nMark * rowHeight(this);
        painter.fillRect(QRect(2, y - 1, width() - 4, 2), p.color(QPalette::WindowText));
    }
}

// --- Customise mode ----------------------------------------------------------

CCustomizeMode::CCustomizeMode(CCommandBars *bars, QWidget *sheet) : m_pBars(bars), m_pSheet(sheet)
{
    // From here on the filter sees the events of every object in the application's main thread, so
    // whatever is not part of customising has to be passed on.
    qApp->installEventFilter(this);
}

CCustomizeMode::~CCustomizeMode()
{
    // The filter goes first, so that closing the popups below sends no events back into an object
    // being destroyed.
    qApp->removeEventFilter(this);
    closePopupsFrom(0);
    // The mark is a child of the bar it was last shown on. If that bar has gone, it took the mark
    // with it and the pointer is null, which delete accepts.
    delete m_pMark;
    delete m_pContext;
}

void CCustomizeMode::AddSource(QListWidget *list, std::function<std::optional<Control>(int row)> control)
{
    // The list is kept as a bare pointer that each press looks at, so it must outlive this object.
    m_sources.emplace_back(list, std::move(control));
}

std::vector<CCustomizePopup *> CCustomizeMode::Popups() const
{
    std::vector<CCustomizePopup *> popups;
    // A popup that was closed by other means leaves a null entry behind, which is skipped.
    for (const auto &popup : m_popups)
        if (popup)
            popups.push_back(popup);
    return popups;
}

// Gives the rectangles in the widget's own coordinates and in the order of its controls. Callers
// use a position in rects as the control's index, so an empty rectangle keeps its place instead of
// being left out.
bool CCustomizeMode::itemsOf(QWidget *widget, std::vector<QRect> &rects, bool &vertical) const
{
    rects.clear();
    // CCustomizePopup declares no Q_OBJECT, so qobject_cast cannot tell it apart; dynamic_cast
    // can.
    if (auto *popup = dynamic_cast<CCustomizePopup *>(widget)) {
        vertical = true;
        for (int row = 0; row < popup->RowCount(); ++row)
            rects.push_back(popup->RowRect(row));
        return true;
    }
    vertical = false;
    if (auto *menuBar = qobject_cast<QMenuBar *>(widget)) {
        for (QAction *action : menuBar->actions())
            rects.push_back(menuBar->actionGeometry(action));
        return true;
    }
    if (auto *toolBar = qobject_cast<QToolBar *>(widget)) {
        for (QAction *action : toolBar->actions())
            rects.push_back(toolBar->actionGeometry(action));
        return true;
    }
    return false;
}

// Finds the topmost place at a screen position. Candidates are ordered by what covers what: the
// innermost popup first, then the outer ones, the toolbars and the menu bar, and the first that
// contains the point wins. On a miss hit is left untouched.
bool CCustomizeMode::hitTest(const QPoint &global, Hit &hit) const
{
    std::vector<QWidget *> candidates;
    for (auto it = m_popups.rbegin(); it != m_popups.rend(); ++it)
        if (*it && (*it)->isVisible())
            candidates.push_back(*it);
    // The dialog covers what lies under it.
    if (m_pSheet && m_pSheet->isVisible() && m_pSheet->frameGeometry().contains(global)) {
        // Popups stay on top, so one lying over the dialog still counts; the bars beneath the
        // dialog do not.
        for (QWidget *popup : candidates)
            if (popup->geometry().contains(global))
                goto found;
        return false;
    }
found:
    for (unsigned id : m_pBars->ToolBarIds())
        if (QToolBar *bar = m_pBars->GetToolBar(id); bar && bar->isVisible())
            candidates.push_back(bar);
    if (QMenuBar *menuBar = m_pBars->GetMenuBar(); menuBar && menuBar->isVisible())
        candidates.push_back(menuBar);
    for (QWidget *widget : candidates) {
        const QPoint pos = widget->mapFromGlobal(global);
        if (!widget->rect().contains(pos))
            continue;
        Hit result;
        result.widget = widget;
        if (auto *popup = dynamic_cast<CCustomizePopup *>(widget))
            result.place = popup->Place();
        else if (!m_pBars->PlaceOf(widget, result.place))
            continue;
        std::vector<QRect> rects;
        itemsOf(widget, rects, result.vertical);
        result.insertAt = 0;
        // The loop runs on after a hit, because insertAt counts on past every control whose centre
        // lies before the mouse. With buttons centred at 20, 60 and 100 and the mouse at 70, the
        // item is 1 but a drop lands at 2; at 50 both are 1.
        for (size_t i = 0; i < rects.size(); ++i) {
            const QRect &r = rects[i];
            if (!r.isValid())
                continue;
            if (r.contains(pos)) {
                result.item = int(i);
                result.itemRect = r;
            }
            if (result.vertical ? r.center().y() < pos.y() : r.center().x() < pos.x())
                result.insertAt = int(i) + 1;
        }
        hit = result;
        return true;
    }
    return false;
}

// Returning true keeps the event from the widget it was meant for.
bool CCustomizeMode::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        return press(watched, static_cast<QMouseEvent *>(event));
    case QEvent::MouseMove:
        if (m_pending) {
            move(static_cast<QMouseEvent *>(event)->globalPosition().toPoint());
            // Until a drag from the dialog has really begun, the list still gets its mouse moves.
            // A press on a bar was swallowed, so the moves that follow it are too.
            return m_bDragging || !m_pending->fresh;
        }
        break;
    case QEvent::MouseButtonRelease:
        if (m_pending) {
            // Read before release(), which clears m_pending. The list saw the press and must see
            // the release as well; a bar saw neither.
            const bool fromBar = !m_pending->fresh;
            release(static_cast<QMouseEvent *>(event)->globalPosition().toPoint());
            return fromBar;
        }
        break;
    case QEvent::MouseButtonDblClick:
    case QEvent::ContextMenu: {
        // Nothing on the bars runs while they are customised.
        auto *widget = qobject_cast<QWidget *>(watched);
        Hit hit;
        // Only events that come from the window system are stopped; those the program sends itself
        // go through.
        if (widget && widget->window() != m_pSheet && event->spontaneous()
            && hitTest(widget->mapToGlobal(QPoint(0, 0)), hit))
            return true;
        break;
    }
    case QEvent::KeyPress:
        if (m_bDragging && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            // The bars are not touched before the drop, so forgetting the source is all it takes
            // to cancel.
            m_pending.reset();
            m_bDragging = false;
            showMark(nullptr);
            return true;
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

// Decides whom a press belongs to and returns true when the widget must not see it. The source
// lists are tried first, since they sit in the dialog, whose other presses are let through just
// below.
bool CCustomizeMode::press(QObject *watched, QMouseEvent *event)
{
    auto *widget = qobject_cast<QWidget *>(watched);
    // A mouse event also passes through the filter on its way to the window object, which is no
    // widget; it is acted on when it reaches the widget.
    if (!widget)
        return false;
    const QPoint global = event->globalPosition().toPoint();
    for (const auto &[list, control] : m_sources)
        if (watched == list->viewport() && event->button() == Qt::LeftButton) {
            const int row = list->indexAt(event->position().toPoint()).row();
            if (row >= 0)
                if (std::optional<Control> c = control(row)) {
                    // A fresh control has no place on a bar, hence the empty place and the index
                    // of -1. The drag starts only in move().
                    m_pending = Source{c, {}, -1};
                    m_pressPos = global;
                    m_bDragging = false;
                }
            return false;  // the list selects the row as usual
        }
    // Only presses on the bars and their menus are the customising's; the
    // dialog and any other window work as ever.
    if (widget->window() == m_pSheet || qobject_cast<QMenu *>(widget->window()))
        return false;
    Hit hit;
    // A click elsewhere in the main window closes the open menus, as it would with ordinary ones,
    // and still does its usual work.
    if (!hitTest(global, hit)) {
        if (widget->window() == qobject_cast<QWidget *>(m_pBars->parent()))
            closePopupsFrom(0);
        return false;
    }
    if (hit.item < 0)
        return true;
    if (event->button() == Qt::RightButton) {
        contextMenu(hit, global);
        return true;
    }
    if (event->button() != Qt::LeftButton)
        return true;
    // Only the place and index are noted; the control itself is looked up when it is needed.
    m_pending = Source{std::nullopt, hit.place, hit.item};
    m_pressPos = global;
    m_bDragging = false;
    return true;
}

void CCustomizeMode::move(const QPoint &global)
{
    if (!m_bDragging) {
        // Below this distance it is still a click, so a slightly unsteady hand can open a menu
        // without moving it.
        if ((global - m_pressPos).manhattanLength() < QApplication::startDragDistance())
            return;
        m_bDragging = true;
    }
    Hit hit;
    if (!hitTest(global, hit)) {
        showMark(nullptr);
        return;
    }
    // Resting on a menu opens it, so that the drop can go inside.
    const Control *control = nullptr;
    // control points into this list, so the list has to live as long as the pointer is used.
    const CCommandBars::Controls items = m_pBars->Items(hit.place);
    if (hit.item >= 0 && hit.item < int(items.size()))
        control = &items[size_t(hit.item)];
    // A menu being dragged lies under the mouse at the start; without this test it would open
    // itself.
    const bool isSource = !m_pending->fresh && m_pending->place == hit.place && m_pending->index == hit.item;
    if (control && control->kind == Control::Popup && !isSource) {
        openPopupAt(hit);
        showMark(nullptr);
        return;
    }
    Control dragged;
    if (m_pending->fresh) {
        dragged = *m_pending->fresh;
    } else {
        const CCommandBars::Controls from = m_pBars->Items(m_pending->place);
        if (m_pending->index < 0 || m_pending->index >= int(from.size()))
            return;
        dragged = from[size_t(m_pending->index)];
    }
    showMark(dropAllowed(dragged, hit) ? &hit : nullptr);
}

void CCustomizeMode::release(const QPoint &global)
{
    if (m_bDragging) {
        // drop() still reads m_pending, so it is cleared only afterwards.
        drop(global);
    } else if (!m_pending->fresh) {
        // A click: a menu opens, nothing else happens.
        Hit hit;
        if (hitTest(global, hit) && hit.item >= 0) {
            const CCommandBars::Controls items = m_pBars->Items(hit.place);
            if (items[size_t(hit.item)].kind == Control::Popup)
                openPopupAt(hit);
        }
    }
    m_pending.reset();
    m_bDragging = false;
    showMark(nullptr);
}

// The mark and the drop both ask here, so a drop is marked only where it would be accepted.
bool CCustomizeMode::dropAllowed(const Control &control, const Hit &target) const
{
    return m_pBars->CanDrop(control, target.place);
}

void CCustomizeMode::drop(const QPoint &global)
{
    Hit hit;
    const bool onBar = hitTest(global, hit);
    if (m_pending->fresh) {
        if (onBar && dropAllowed(*m_pending->fresh, hit) && m_pBars->Insert(hit.place, hit.insertAt, *m_pending->fresh))
            changed();
        return;
    }
    const Place from = m_pending->place;
    const int index = m_pending->index;
    const CCommandBars::Controls items = m_pBars->Items(from);
    if (index < 0 || index >= int(items.size()))
        return;
    // Copied before the removal, as the control has to be inserted again afterwards.
    const Control control = items[size_t(index)];
    if (!onBar) {
        // Dragged off every bar: taken away.
        if (m_pBars->Remove(from, index)) {
            // An open popup may show the menu just taken away, or one inside it.
            if (control.kind == Control::Popup)
                closePopupsFrom(0);
            changed();
        }
        return;
    }
    if (!dropAllowed(control, hit))
        return;
    Place to = hit.place;
    int at = hit.insertAt;
    // Removing the control shifts what follows it in its own list, so the target is corrected
    // beforehand. This matters only if the target is that same list or lies in a menu below it.
    if (to.bar == from.bar && isPrefix(from.path, to.path)) {
        if (to.path.size() == from.path.size()) {
            if (at == index || at == index + 1)
                return;  // put back where it was
            // Moving A in A B C D to the gap at 3 becomes 2 once A is gone, giving B C A D.
            if (at > index)
                --at;
        } else {
            // The step by which the target's path passes through the list the control leaves.
            // Moving control 1 into the menu at 4 turns this step into 3.
            int &step = to.path[from.path.size()];
            if (step == index)
                return;  // a menu cannot go inside itself
            if (step > index)
                --step;
        }
    }
    if (!m_pBars->Remove(from, index))
        return;
    // If the target refuses the control, it goes back to where it was, so that a failed move loses
    // nothing.
    if (!m_pBars->Insert(to, at, control))
        m_pBars->Insert(from, std::min(index, int(m_pBars->Items(from).size())), control);
    if (control.kind == Control::Popup)
        closePopupsFrom(0);
    changed();
}

void CCustomizeMode::changed()
{
    for (CCustomizePopup *popup : Popups())
        popup->Refresh();
    if (m_changed)
        m_changed();
}

// m_popups is a chain in which each menu lies inside the one before it, so closing starts at the
// innermost. A first of 0 closes them all.
void CCustomizeMode::closePopupsFrom(size_t first)
{
    while (m_popups.size() > first) {
        if (m_popups.back())
            m_popups.back()->close();
        m_popups.pop_back();
    }
}

CCustomizePopup *CCustomizeMode::OpenPopup(const Place &place, QWidget *anchor, const QRect &item, bool below)
{
    // Resting on a menu asks for it again with every mouse move; the one already open is kept.
    for (CCustomizePopup *popup : Popups())
        if (popup->Place() == place)
            return popup;
    // Only the menus on the way to this one stay open.
    size_t keep = 0;
    // With {1} and {1, 3} open and {1, 5} asked for, {1} stays and {1, 3} closes.
    while (keep < m_popups.size() && m_popups[keep] && m_popups[keep]->Place().bar == place.bar
           && m_popups[keep]->Place().path.size() < place.path.size()
           && isPrefix(m_popups[keep]->Place().path, place.path))
        ++keep;
    closePopupsFrom(keep);
    auto *popup = new CCustomizePopup(m_pBars, place);
    popup->move(anchor->mapToGlobal(below ? item.bottomLeft() + QPoint(0, 1) : item.topRight() + QPoint(1, 0)));
    popup->show();
    m_popups.emplace_back(popup);
    return popup;
}

void CCustomizeMode::openPopupAt(const Hit &hit)
{
    Place inner = hit.place;
    inner.path.push_back(hit.item);
    OpenPopup(inner, hit.widget, hit.itemRect, !hit.vertical);
}

void CCustomizeMode::showMark(const Hit *hit)
{
    // Each popup is given either the mark or -1, so a mark left on another one disappears.
    for (CCustomizePopup *popup : Popups())
        popup->SetMark(hit && hit->widget == popup ? hit->insertAt : -1);
    if (!hit || dynamic_cast<CCustomizePopup *>(hit->widget)) {
        if (m_pMark)
            m_pMark->hide();
        return;
    }
    if (!m_pMark) {
        m_pMark = new QWidget;
        m_pMark->setObjectName(QStringLiteral("CustomizeDropMark"));
        m_pMark->setAutoFillBackground(true);
    }
    // setParent() hides a widget, so the mark has to be shown again below even if it was visible
    // before.
    m_pMark->setParent(hit->widget);
    QPalette palette = m_pMark->palette();
    palette.setColor(QPalette::Window, hit->widget->palette().color(QPalette::WindowText));
    m_pMark->setPalette(palette);
    std::vector<QRect> rects;
    bool vertical = false;
    itemsOf(hit->widget, rects, vertical);
    int x = 2;
    // The mark goes just behind the control before the gap: if that one ends at x = 79, the mark
    // covers 79 and 80. At the front it stands before the first control, and on an empty bar near
    // the left edge.
    if (hit->insertAt > 0 && size_t(hit->insertAt) <= rects.size())
        x = rects[size_t(hit->insertAt - 1)].right() + 1;
    else if (!rects.empty() && rects.front().isValid())
        x = rects.front().left() - 1;
    m_pMark->setGeometry(x - 1, 2, 2, hit->widget->height() - 4);
    m_pMark->show();
    m_pMark->raise();
}

void CCustomizeMode::contextMenu(const Hit &hit, const QPoint &global)
{
    delete m_pContext;
    m_pContext = new QMenu(m_pSheet);
    m_pContext->setObjectName(QStringLiteral("CustomizeContextMenu"));
    // Copies, because the handlers below run after this call has returned and hit is gone.
    const Place place = hit.place;
    const int index = hit.item;
    // A menu is renamed where it stands: its name is a field at the top of
    // its context menu, taken when the user presses Enter.
    const CCommandBars::Controls here = m_pBars->Items(place);
    if (index >= 0 && size_t(index) < here.size() && here[size_t(index)].kind == Control::Popup) {
        auto *field = new QWidget(m_pContext);
        auto *row = new QHBoxLayout(field);
        row->setContentsMargins(6, 2, 6, 2);
        auto *name = new QLineEdit(here[size_t(index)].caption, field);
        name->setObjectName(QStringLiteral("ControlName"));
        auto *label = new QLabel(LoadResString(IDS_CUSTOMIZE_NAME), field);
        label->setBuddy(name);
        row->addWidget(label);
        row->addWidget(name);
        auto *action = new QWidgetAction(m_pContext);
        action->setDefaultWidget(field);
        m_pContext->addAction(action);
        m_pContext->addSeparator();
        connect(name, &QLineEdit::returnPressed, this, [this, place, index, name] {
            const QString caption = name->text();
            m_pContext->close();
            if (m_pBars->SetPopupCaption(place, index, caption)) {
                closePopupsFrom(0);
                changed();
            }
        });
    }
    QAction *remove = m_pContext->addAction(LoadResString(IDS_CUSTOMIZE_DELETE));
    remove->setObjectName(QStringLiteral("RemoveControl"));
    connect(remove, &QAction::triggered, this, [this, place, index] {
        // Looked up before the removal, after which the index may name another control or none.
        const bool popup = m_pBars->Items(place).at(size_t(index)).kind == Control::Popup;
        if (m_pBars->Remove(place, index)) {
            if (popup)
                closePopupsFrom(0);
            changed();
        }
    });
    QAction *group = m_pContext->addAction(LoadResString(IDS_CUSTOMIZE_BEGIN_GROUP));
    group->setObjectName(QStringLiteral("BeginGroup"));
    group->setCheckable(true);
    group->setChecked(m_pBars->BeginsGroup(place, index));
    // The first control has nothing before it to be set apart from.
    group->setEnabled(index > 0 && here[size_t(index)].kind != Control::Separator);
    connect(group, &QAction::triggered, this, [this, place, index](bool on) {
        if (m_pBars->SetBeginGroup(place, index, on))
            changed();
    });
    // popup() returns at once; the handlers run later, while m_pContext keeps the menu.
    m_pContext->popup(global);
}
