#pragma once
// A tab control that hosts one window per page, with an image list for the
// tab icons. Selecting a page shows its window and reports the change.
#include <QTabWidget>
#include <functional>
#include <vector>

class CTabControl : public QTabWidget {
public:
    CTabControl();

    // Creates the control as a child of parent with the control id.
    bool Create(QWidget *parent, unsigned id);
    unsigned GetDlgCtrlID() const { return m_nID; }

    // Paint styles: 3 is the property-page look (flat tabs on a white page).
    void SetAppearance(int appearance);
    void EnableHotTracking(bool on);
    void ShowIcons(bool on);
    // The images tabs refer to by index.
    void SetIcons(std::vector<QPixmap> icons);

    // Inserts a page showing window; returns its index.
    int InsertItem(int index, const QString &caption, QWidget *window, int image);
    // The widget the pages live in: a page made in it is not moved there
    // by InsertItem, which would have every control of it styled again.
    QWidget *PageParent();
    int GetItemCount() const { return count(); }
    // -1 when no page is selected.
    int GetSelectedIndex() const { return currentIndex(); }
    QWidget *GetItemWindow(int index) const { return widget(index); }
    int GetItemImage(int index) const;

    // Called after the selected page changed (the selection-change notice).
    std::function<void(int)> m_onSelChange;

protected:
    // A new palette (a skin) gives the images a new background to stand out on.
    void changeEvent(QEvent *event) override;

private:
    void applyIcons();

    unsigned m_nID = 0;
    bool m_bShowIcons = true;
    std::vector<QPixmap> m_icons;
    std::vector<int> m_itemImages;
};
