#include "DifferenceMarks.h"

#include "ResourceManager.h"
#include "resource.h"

#include <QPainter>
#include <QPixmap>

namespace {

// Dark enough that an icon's disc stands out from a light row and its white
// sign from the disc; on a dark row the icon's white ring stands out.
QColor Hue(CDiffKind kind)
{
    switch (kind) {
    case CDiffKind::Removed: return QColor(214, 39, 40);
    case CDiffKind::Added: return QColor(34, 139, 34);
    case CDiffKind::Changed: return QColor(31, 119, 180);
    case CDiffKind::TypeChanged: return QColor(176, 112, 0);
    }
    return {};
}

QColor Mix(const QColor &base, const QColor &hue, double amount)
{
    return QColor::fromRgbF(float(base.redF() * (1 - amount) + hue.redF() * amount),
                            float(base.greenF() * (1 - amount) + hue.greenF() * amount),
                            float(base.blueF() * (1 - amount) + hue.blueF() * amount));
}

}  // namespace

QColor MarkBackground(CDiffKind kind, const QPalette &palette)
{
    // A fifth of the hue: enough to tell the kinds apart, little enough that
    // the background's lightness, and so the text's contrast, hardly moves.
    return Mix(palette.color(QPalette::Base), Hue(kind), 0.2);
}

namespace {

QIcon DrawnIcon(CDiffKind kind)
{
    QIcon icon;
    for (const int size : {16, 32}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Qt::white, size / 16.0));
        painter.setBrush(Hue(kind));
        painter.drawEllipse(QRectF(0.5, 0.5, size - 1.0, size - 1.0));
        QPen sign(Qt::white, size / 8.0, Qt::SolidLine, Qt::RoundCap);
        painter.setPen(sign);
        const double m = size / 2.0, r = size * 0.27;
        switch (kind) {
        case CDiffKind::Added:
            painter.drawLine(QPointF(m, m - r), QPointF(m, m + r));
            [[fallthrough]];
        case CDiffKind::Removed:
            painter.drawLine(QPointF(m - r, m), QPointF(m + r, m));
            break;
        case CDiffKind::Changed:
            painter.drawLine(QPointF(m - r, m - r / 2), QPointF(m + r, m - r / 2));
            painter.drawLine(QPointF(m - r, m + r / 2), QPointF(m + r, m + r / 2));
            break;
        case CDiffKind::TypeChanged:
            painter.drawLine(QPointF(m, m - r), QPointF(m, m + r / 4));
            painter.drawPoint(QPointF(m, m + r));
            break;
        }
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

}  // namespace

QIcon MarkIcon(CDiffKind kind)
{
    // Drawn once: the tree asks for them at every row it paints.
    static const QIcon icons[] = {DrawnIcon(CDiffKind::Removed), DrawnIcon(CDiffKind::Added),
                                  DrawnIcon(CDiffKind::Changed), DrawnIcon(CDiffKind::TypeChanged)};
    return icons[size_t(kind)];
}

QString MarkName(CDiffKind kind)
{
    return LoadResString(IDS_COMPARE_KIND_FIRST + unsigned(kind));
}
