#include "ReBar.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QStyleOption>
#include <QToolBar>

namespace {
constexpr int kGripperWidth = 8;
constexpr int kBandGap = 2;    // the etched border between bands
constexpr int kRowGap = 2;     // and between rows
constexpr int kMargin = 1;
constexpr int kMaxBandWidth = 32767;
}

CReBar::CReBar(QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

bool CReBar::AddBand(QWidget *child, unsigned style, unsigned id)
{
    if (!child)
        return false;
    Band band;
    band.child = child;
    band.info.id = id;
    band.info.style = style & ~BandHidden;
    band.info.cx = child->sizeHint().width() + (hasGripper(band) ? kGripperWidth : 0);
    band.childWidth = child->sizeHint().width();
    // One made in the container stays where it is: moving a widget has it
    // styled again, every child of it.
    if (child->parentWidget() != this)
        child->setParent(this);
    child->installEventFilter(this);
    child->show();
    m_bands.push_back(band);
    changed();
    return true;
}

bool CReBar::RemoveBand(int index)
{
    if (index < 0 || index >= GetBandCount())
        return false;
    QWidget *child = m_bands[size_t(index)].child;
    child->removeEventFilter(this);
    // A row that this band started goes on with the band after it.
    const bool started = m_bands[size_t(index)].info.style & BandBreak;
    m_bands.erase(m_bands.begin() + index);
    if (started && index < GetBandCount())
        m_bands[size_t(index)].info.style |= BandBreak;
    m_nDragBand = -1;
    changed();
    return true;
}

int CReBar::IndexOfChild(const QWidget *child) const
{
    for (size_t i = 0; i < m_bands.size(); ++i)
        if (m_bands[i].child == child)
            return int(i);
    return -1;
}

int CReBar::IdToIndex(unsigned id) const
{
    for (size_t i = 0; i < m_bands.size(); ++i)
        if (m_bands[i].info.id == id)
            return int(i);
    return -1;
}

CReBar::BandInfo CReBar::GetBandInfo(int index) const
{
    if (index < 0 || index >= GetBandCount())
        return {};
    BandInfo info = m_bands[size_t(index)].info;
    // A laid-out band reports the width it really has, as the user sees it.
    if (const Band &band = m_bands[size_t(index)]; band.rect.isValid() && !(info.style & BandHidden))
        info.cx = band.rect.width();
    return info;
}

bool CReBar::SetBandInfo(int index, const BandInfo &info)
{
    if (index < 0 || index >= GetBandCount())
        return false;
    Band &band = m_bands[size_t(index)];
    const bool hidden = band.info.style & BandHidden;
    band.info = info;
    // Visibility follows the child; ShowBand changes both.
    band.info.style = (info.style & ~BandHidden) | (hidden ? BandHidden : 0);
    band.childWidth = band.child->sizeHint().width();
    band.rect = QRect();
    changed();
    return true;
}

QWidget *CReBar::BandChild(int index) const
{
    return index >= 0 && index < GetBandCount() ? m_bands[size_t(index)].child : nullptr;
}

bool CReBar::MoveBand(int from, int to)
{
    if (from < 0 || from >= GetBandCount() || to < 0 || to >= GetBandCount())
        return false;
    Band band = m_bands[size_t(from)];
    m_bands.erase(m_bands.begin() + from);
    m_bands.insert(m_bands.begin() + to, band);
    changed();
    return true;
}

bool CReBar::ShowBand(int index, bool show)
{
    QWidget *child = BandChild(index);
    if (!child)
        return false;
    child->setVisible(show);  // the event filter updates the band
    return true;
}

QRect CReBar::BandRect(int index) const
{
    if (index < 0 || index >= GetBandCount() || (m_bands[size_t(index)].info.style & BandHidden))
        return {};
    return m_bands[size_t(index)].rect;
}

QString CReBar::SaveState() const
{
    // Hexadecimal in capitals, zero-padded, as the layout text has always been.
    auto hex = [](unsigned value, int digits) {
        return QString::number(value, 16).toUpper().rightJustified(digits, QLatin1Char('0'));
    };
    QStringList lines;
    for (int i = 0; i < GetBandCount(); ++i) {
        const BandInfo info = GetBandInfo(i);
        lines << QStringLiteral("wID=%1, cx=%2, fStyle=%3").arg(hex(info.id, 4)).arg(info.cx).arg(hex(info.style, 8));
    }
    return lines.join(QLatin1Char('\n'));
}

void CReBar::RestoreState(const QString &text)
{
    if (text.isEmpty())
        return;
    static const QRegularExpression format(
        QStringLiteral("^wID=([0-9A-Fa-f]{1,4}), cx=(-?\\d{1,9}), fStyle=([0-9A-Fa-f]{1,8})$"));
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < GetBandCount() && i < lines.size(); ++i) {
        const QRegularExpressionMatch m = format.match(lines[i].trimmed());
        if (!m.hasMatch())
            continue;  // a damaged line leaves that position as it is
        const int from = IdToIndex(m.captured(1).toUInt(nullptr, 16));
        if (from < 0)
            continue;  // a band this program no longer has
        MoveBand(from, i);
        Band &band = m_bands[size_t(i)];
        const unsigned stored = m.captured(3).toUInt(nullptr, 16);
        // Only the row breaks and the visibility are layout; how a band is
        // built (gripper, fixed size) stays as the program made it.
        band.info.style = (band.info.style & ~(BandBreak | BandHidden)) | (stored & (BandBreak | BandHidden));
        // No screen is this wide; a larger stored width is damaged, and
        // adding such widths up would overflow.
        band.info.cx = std::clamp(m.captured(2).toInt(), 0, kMaxBandWidth);
        // The stored width is for the child as it is now.
        band.childWidth = band.child->sizeHint().width();
        band.rect = QRect();
        // Only toolbars can be hidden by the user; a menu bar or picture that
        // came back hidden could never be shown again.
        if (qobject_cast<QToolBar *>(band.child))
            band.child->setVisible(!(stored & BandHidden));
        else
            band.info.style &= ~BandHidden;
    }
    changed();
}

bool CReBar::hasGripper(const Band &band) const
{
    return (band.info.style & BandGripperAlways) && !(band.info.style & BandNoGripper);
}

int CReBar::minimumWidth(const Band &band) const
{
    const int child = band.info.minChild.width() > 0 ? band.info.minChild.width()
                                                     : band.child->minimumSizeHint().width();
    return std::max(child, 0) + (hasGripper(band) ? kGripperWidth : 0);
}

int CReBar::naturalWidth(const Band &band) const
{
    return std::max(band.child->sizeHint().width() + (hasGripper(band) ? kGripperWidth : 0), minimumWidth(band));
}

void CReBar::followChildWidths()
{
    for (Band &band : m_bands) {
        const int now = band.child->sizeHint().width();
        if (now == band.childWidth)
            continue;
        if (!(band.info.style & BandFixedSize) && band.childWidth > 0)
            band.info.cx = std::max(band.info.cx + now - band.childWidth, minimumWidth(band));
        band.childWidth = now;
    }
}

int CReBar::rowHeight(size_t first, size_t last) const
{
    int height = 0;
    for (size_t i = first; i < last; ++i) {
        const Band &band = m_bands[i];
        if (band.info.style & BandHidden)
            continue;
        height = std::max({height, band.info.minChild.height(), band.child->sizeHint().height()});
    }
    return height;
}

std::vector<std::pair<size_t, size_t>> CReBar::rows() const
{
    std::vector<std::pair<size_t, size_t>> result;
    for (size_t i = 0; i < m_bands.size(); ++i) {
        if (m_bands[i].info.style & BandHidden)
            continue;
        if (result.empty() || (m_bands[i].info.style & BandBreak))
            result.emplace_back(i, i + 1);
        else
            result.back().second = i + 1;
    }
    return result;
}

void CReBar::layoutBands()
{
    int y = kMargin;
    for (auto [first, last] : rows()) {
        const int height = rowHeight(first, last);
        // Every band gets its width; the last band that may grow takes what
        // is left of the row, so the row always ends at the right edge.
        std::vector<int> widths;
        int used = 0;
        size_t grower = last;
        for (size_t i = first; i < last; ++i) {
            const Band &band = m_bands[i];
            int w = 0;
            if (!(band.info.style & BandHidden)) {
                w = std::max(std::min(band.info.cx, kMaxBandWidth), minimumWidth(band));
                if (!(band.info.style & BandFixedSize))
                    grower = i;
            }
            widths.push_back(w);
            used += w;
        }
        const int visibleCount = int(std::count_if(widths.begin(), widths.end(), [](int w) { return w > 0; }));
        const int available = width() - 2 * kMargin - kBandGap * std::max(visibleCount - 1, 0);
        if (grower != last) {
            used -= widths[grower - first];
            widths[grower - first] = minimumWidth(m_bands[grower]);
            used += widths[grower - first];
        }
        // Bands wider than the row leaves them give way, the last first,
        // down to their least widths: the row never runs off the window.
        for (size_t i = last; i-- > first && used > available;) {
            if (widths[i - first] == 0)
                continue;
            const int give = std::min(used - available, widths[i - first] - minimumWidth(m_bands[i]));
            if (give > 0) {
                widths[i - first] -= give;
                used -= give;
            }
        }
        if (grower != last && used < available)
            widths[grower - first] += available - used;
        int x = kMargin;
        for (size_t i = first; i < last; ++i) {
            Band &band = m_bands[i];
            if (band.info.style & BandHidden)
                continue;
            band.rect = QRect(x, y, widths[i - first], height);
            QRect client = band.rect.adjusted(hasGripper(band) ? kGripperWidth : 0, 0, 0, 0);
            if (band.info.style & BandFixedBitmap) {
                // A picture keeps its own size, centred in the band.
                QSize size = band.child->sizeHint().expandedTo(band.info.minChild).boundedTo(client.size());
                client = QRect(QPoint(client.x() + (client.width() - size.width()) / 2,
                                      client.y() + (client.height() - size.height()) / 2),
                               size);
            }
            band.child->setGeometry(client);
            x += band.rect.width() + kBandGap;
        }
        y += height + kRowGap;
    }
    update();
}

void CReBar::changed()
{
    updateGeometry();
    layoutBands();
}

QSize CReBar::sizeHint() const
{
    int height = 0, widest = 0;
    for (auto [first, last] : rows()) {
        height += rowHeight(first, last) + kRowGap;
        int w = 0;
        for (size_t i = first; i < last; ++i)
            w += minimumWidth(m_bands[i]) + kBandGap;
        widest = std::max(widest, w);
    }
    return QSize(widest + 2 * kMargin, height + 2 * kMargin);
}

QSize CReBar::minimumSizeHint() const
{
    return QSize(0, sizeHint().height());
}

bool CReBar::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent) {
        for (Band &band : m_bands)
            if (band.child == watched) {
                const bool hidden = band.child->isHidden();
                band.info.style = (band.info.style & ~BandHidden) | (hidden ? BandHidden : 0);
            }
        changed();
    }
    return QWidget::eventFilter(watched, event);
}

bool CReBar::event(QEvent *event)
{
    // A band's child that changed its size (a toolbar that got a button)
    // asks its parent for a new layout.
    if (event->type() == QEvent::LayoutRequest) {
        followChildWidths();
        changed();
    }
    return QWidget::event(event);
}

void CReBar::resizeEvent(QResizeEvent *)
{
    layoutBands();
}

void CReBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    for (const Band &band : m_bands) {
        if ((band.info.style & BandHidden) || !band.rect.isValid())
            continue;
        if (hasGripper(band)) {
            QStyleOption option;
            option.initFrom(this);
            option.rect = QRect(band.rect.topLeft(), QSize(kGripperWidth, band.rect.height()));
            option.state |= QStyle::State_Horizontal;
            style()->drawPrimitive(QStyle::PE_IndicatorToolBarHandle, &option, &painter, this);
        }
        // The band borders: an etched line after each band and below each row.
        const QRect r = band.rect;
        painter.setPen(palette().color(QPalette::Mid));
        painter.drawLine(r.right() + 1, r.top(), r.right() + 1, r.bottom());
        painter.drawLine(r.left(), r.bottom() + 1, r.right() + 1, r.bottom() + 1);
        painter.setPen(palette().color(QPalette::Light));
        painter.drawLine(r.right() + 2, r.top(), r.right() + 2, r.bottom());
        painter.drawLine(r.left(), r.bottom() + 2, r.right() + 2, r.bottom() + 2);
    }
}

int CReBar::gripperAt(const QPoint &pos) const
{
    for (size_t i = 0; i < m_bands.size(); ++i) {
        const Band &band = m_bands[i];
        if (!(band.info.style & BandHidden) && hasGripper(band)
            && QRect(band.rect.topLeft(), QSize(kGripperWidth, band.rect.height())).contains(pos))
            return int(i);
    }
    return -1;
}

void CReBar::mousePressEvent(QMouseEvent *event)
{
    m_nDragBand = event->button() == Qt::LeftButton ? gripperAt(event->position().toPoint()) : -1;
    if (m_nDragBand >= 0)
        m_nDragOffset = event->position().toPoint().x() - m_bands[size_t(m_nDragBand)].rect.left();
}

void CReBar::mouseMoveEvent(QMouseEvent *event)
{
    if (m_nDragBand < 0)
        return;
    dragBandTo(event->position().toPoint());
}

void CReBar::dragBandTo(const QPoint &pos)
{
    // Above the first row or below the last the band gets a row of its
    // own; over a row it joins that row where the mouse is; along its own
    // row it moves past the bands it is dragged over, and its left edge
    // follows the mouse, the band before it taking up the difference.
    const std::vector<std::pair<size_t, size_t>> rowList = rows();
    if (rowList.empty())
        return;
    const size_t dragged = size_t(m_nDragBand);
    int target = -1;  // the row the mouse is over
    for (size_t r = 0; r < rowList.size(); ++r) {
        const QRect &first = m_bands[rowList[r].first].rect;
        if (pos.y() >= first.top() - kRowGap / 2 && pos.y() <= first.bottom() + kRowGap)
            target = int(r);
    }
    int own = -1;
    for (size_t r = 0; r < rowList.size(); ++r)
        if (dragged >= rowList[r].first && dragged < rowList[r].second)
            own = int(r);
    const bool alone = own >= 0 && rowList[size_t(own)].second - rowList[size_t(own)].first == 1;

    if (target < 0) {
        const bool above = pos.y() < m_bands[rowList.front().first].rect.top();
        if (alone && ((above && own == 0) || (!above && own == int(rowList.size()) - 1)))
            return;  // already a row of its own there
        moveBand(dragged, above ? 0 : m_bands.size(), NewRow);
        return;
    }
    if (target != own) {
        // Into another row, before the first band whose middle is right of
        // the mouse: the middle of what it shows, for a band that fills the
        // rest of its row is mostly empty.
        const auto [first, last] = rowList[size_t(target)];
        size_t at = last;
        for (size_t i = first; i < last; ++i) {
            const Band &band = m_bands[i];
            if (!(band.info.style & BandHidden)
                && band.rect.left() + std::min(band.rect.width(), naturalWidth(band)) / 2 > pos.x()) {
                at = i;
                break;
            }
        }
        moveBand(dragged, at, at == first ? RowFront : InRow);
        return;
    }
    // Along its own row.
    const auto [first, last] = rowList[size_t(own)];
    const int left = pos.x() - m_nDragOffset;
    size_t prev = dragged;
    while (prev > first && (m_bands[prev - 1].info.style & BandHidden))
        --prev;
    if (prev > first && left < m_bands[prev - 1].rect.left() + kGripperWidth) {
        moveBand(dragged, prev - 1, prev - 1 == first ? RowFront : InRow);
        return;
    }
    size_t next = dragged + 1;
    while (next < last && (m_bands[next].info.style & BandHidden))
        ++next;
    if (next < last && left > m_bands[next].rect.left() + m_bands[next].rect.width() / 2) {
        // Past the middle of the next band: the two change places.
        const bool started = m_bands[dragged].info.style & BandBreak;
        Band band = m_bands[dragged];
        m_bands.erase(m_bands.begin() + long(dragged));
        band.info.style &= ~BandBreak;
        m_bands.insert(m_bands.begin() + long(next), band);
        if (started)
            m_bands[dragged].info.style |= BandBreak;
        m_nDragBand = int(next);
        changed();
        return;
    }
    if (prev > first) {
        Band &before = m_bands[prev - 1];
        if (before.info.style & BandFixedSize)
            return;
        before.info.cx = std::max(left - kBandGap - before.rect.left(), minimumWidth(before));
        layoutBands();
    }
}

void CReBar::moveBand(size_t from, size_t to, Placing placing)
{
    Band band = m_bands[from];
    const bool started = (band.info.style & BandBreak) || from == 0;
    m_bands.erase(m_bands.begin() + long(from));
    // The row it leaves goes on with the band after it.
    if (started && from < m_bands.size())
        m_bands[from].info.style |= BandBreak;
    if (to > from)
        --to;
    to = std::min(to, m_bands.size());
    switch (placing) {
    case NewRow:
        // A row of its own: the band after it starts the next row.
        band.info.style |= BandBreak;
        if (to < m_bands.size())
            m_bands[to].info.style |= BandBreak;
        break;
    case RowFront:
        band.info.style |= BandBreak;
        if (to < m_bands.size())
            m_bands[to].info.style &= ~BandBreak;
        break;
    case InRow:
        band.info.style &= ~BandBreak;
        break;
    }
    m_bands.insert(m_bands.begin() + long(to), band);
    m_nDragBand = int(to);
    changed();
}

void CReBar::mouseReleaseEvent(QMouseEvent *)
{
    m_nDragBand = -1;
}
