#pragma once
// The command bars while the customise dialog is open: commands are
// dragged from the dialog onto a toolbar or into a menu and dropped where
// the mouse lets go; a button or menu item is dragged to another place, or
// off every bar to remove it; a right click offers to remove it or to start
// a group before it. Clicking a menu opens it as a list that takes drops.
//
// The drag follows the mouse wherever its events go (the widget pressed
// keeps them), so it is tracked by the application rather than by the
// widget under the mouse.
#include "CommandBars.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

class QListWidget;
class QMenu;

// A menu of the bars shown while customising: its items as rows.
class CCustomizePopup : public QWidget {
public:
    CCustomizePopup(CCommandBars *bars, const CCommandBars::Place &place);

    const CCommandBars::Place &Place() const { return m_place; }
    void SetPlace(const CCommandBars::Place &place) { m_place = place; Refresh(); }
    int RowCount() const { return int(m_items.size()); }
    // In the popup's own coordinates.
    QRect RowRect(int row) const;
    int RowAt(const QPoint &pos) const;
    void Refresh();
    // The mark where a drop would land: before row, -1 for none.
    void SetMark(int row);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    CCommandBars *m_pBars;
    CCommandBars::Place m_place;
    CCommandBars::Controls m_items;
    int m_nMark = -1;
};

class CCustomizeMode : public QObject {
public:
    // While it lives, the bars of bars are customised; sheet is the dialog.
    CCustomizeMode(CCommandBars *bars, QWidget *sheet);
    ~CCustomizeMode() override;

    // Rows of list are controls that can be dragged onto the bars.
    void AddSource(QListWidget *list, std::function<std::optional<CCommandBars::Control>(int row)> control);
    // Told after each change to the bars.
    void SetChangeHandler(std::function<void()> handler) { m_changed = std::move(handler); }

    // The menus open now, the first at the bar.
    std::vector<CCustomizePopup *> Popups() const;
    // The menu opened for a bar's control, or null.
    CCustomizePopup *OpenPopup(const CCommandBars::Place &place, QWidget *anchor, const QRect &item, bool below);
    // The context menu of the last right click, while it shows.
    QMenu *ContextMenu() const { return m_pContext; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Hit {
        QWidget *widget = nullptr;
        CCommandBars::Place place;
        int item = -1;      // the control under the mouse
        int insertAt = 0;   // where a drop lands
        QRect itemRect;     // the item's, in widget coordinates
        bool vertical = false;
    };
    struct Source {
        std::optional<CCommandBars::Control> fresh;  // from the dialog
        CCommandBars::Place place;                   // or from a bar
        int index = -1;
    };

    bool hitTest(const QPoint &global, Hit &hit) const;
    bool itemsOf(QWidget *widget, std::vector<QRect> &rects, bool &vertical) const;
    bool press(QObject *watched, QMouseEvent *event);
    void move(const QPoint &global);
    void release(const QPoint &global);
    void drop(const QPoint &global);
    bool dropAllowed(const CCommandBars::Control &control, const Hit &target) const;
    void openPopupAt(const Hit &hit);
    void closePopupsFrom(size_t first);
    void showMark(const Hit *hit);
    void contextMenu(const Hit &hit, const QPoint &global);
    void changed();

    CCommandBars *m_pBars;
    QPointer<QWidget> m_pSheet;
    std::vector<std::pair<QListWidget *, std::function<std::optional<CCommandBars::Control>(int)>>> m_sources;
    std::vector<QPointer<CCustomizePopup>> m_popups;
    std::optional<Source> m_pending;
    QPoint m_pressPos;
    bool m_bDragging = false;
    QPointer<QWidget> m_pMark;
    QPointer<QMenu> m_pContext;
    std::function<void()> m_changed;
};
