#include "OutlinedControlsStyle.h"

#include "ImageContrast.h"

#include <QApplication>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>

COutlinedControlsStyle::COutlinedControlsStyle(QStyle *base) : QProxyStyle(base) {}

void COutlinedControlsStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                                           const QWidget *widget) const
{
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    if (element != PE_IndicatorCheckBox && element != PE_IndicatorRadioButton)
        return;
    const QColor window = option->palette.color(QPalette::Window);
    const QColor edge = StandingOut(option->palette.color(QPalette::Dark), window);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, element == PE_IndicatorRadioButton);
    painter->setPen(QPen(edge, 1));
    painter->setBrush(Qt::NoBrush);
    const QRectF box = QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5);
    if (element == PE_IndicatorRadioButton)
        painter->drawEllipse(box);
    else
        painter->drawRect(box);
    painter->restore();
}

void COutlinedControlsStyle::Install()
{
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!app || dynamic_cast<COutlinedControlsStyle *>(QApplication::style()))
        return;
    // The proxy takes the style it wraps; a fresh one of the same kind,
    // since the application keeps its own until it is replaced.
    QStyle *base = QStyleFactory::create(QApplication::style()->name());
    QApplication::setStyle(new COutlinedControlsStyle(base));
}
