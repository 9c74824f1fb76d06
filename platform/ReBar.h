#pragma once
// The band container: child windows (the menu bar, toolbars, a picture)
// laid out as bands in rows along the top of the frame. Each band has an
// id, a width and style bits; a band with the break bit starts a new row.
// The layout can be written out as text and read back.
#include <QSize>
#include <QString>
#include <QWidget>
#include <vector>

class CReBar : public QWidget {
public:
    // Band style bits, with the values the layout text stores.
    static constexpr unsigned BandBreak = 0x1;
    static constexpr unsigned BandFixedSize = 0x2;
    static constexpr unsigned BandHidden = 0x8;
    static constexpr unsigned BandFixedBitmap = 0x20;
    static constexpr unsigned BandGripperAlways = 0x80;
    static constexpr unsigned BandNoGripper = 0x100;

    struct BandInfo {
        unsigned id = 0;
        int cx = 0;                 // the band's width, gripper included
        unsigned style = 0;
        QSize minChild;             // the child is never smaller than this
        int idealWidth = 0;
    };

    explicit CReBar(QWidget *parent = nullptr);

    // Appends a band holding child; false when child is null.
    bool AddBand(QWidget *child, unsigned style, unsigned id = 0);
    // Takes a band away; its child is left to its owner.
    bool RemoveBand(int index);
    int IndexOfChild(const QWidget *child) const;
    int GetBandCount() const { return int(m_bands.size()); }
    // The position of the band with that id, or -1.
    int IdToIndex(unsigned id) const;
    BandInfo GetBandInfo(int index) const;
    bool SetBandInfo(int index, const BandInfo &info);
    QWidget *BandChild(int index) const;
    bool MoveBand(int from, int to);
    // Shows or hides a band together with its child.
    bool ShowBand(int index, bool show);
    // Where the band sits in the container, for tests and hit testing.
    QRect BandRect(int index) const;

    // One line per band, "wID=%04X, cx=%d, fStyle=%08X", joined by a line
    // feed with none after the last.
    QString SaveState() const;
    // Reads text written by SaveState back onto the present bands.
    void RestoreState(const QString &text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    struct Band {
        BandInfo info;
        QWidget *child = nullptr;
        QRect rect;  // laid out by layoutBands
        int childWidth = 0;  // the child's preferred width when last seen
    };

    bool hasGripper(const Band &band) const;
    int minimumWidth(const Band &band) const;
    // The width the band's child would like, with the gripper.
    int naturalWidth(const Band &band) const;
    // A child that now wants more room (a menu bar given a menu) widens its
    // band by as much, and one that wants less narrows it.
    void followChildWidths();
    int rowHeight(size_t first, size_t last) const;
    // Rows as ranges of visible bands: [first, last) into m_bands.
    std::vector<std::pair<size_t, size_t>> rows() const;
    void layoutBands();
    void changed();
    int gripperAt(const QPoint &pos) const;
    // Dragging a band's gripper: the band follows the mouse.
    void dragBandTo(const QPoint &pos);
    enum Placing { NewRow, RowFront, InRow };
    void moveBand(size_t from, size_t to, Placing placing);

    std::vector<Band> m_bands;
    int m_nDragBand = -1;
    int m_nDragOffset = 0;
};
