#include "AlphaStatic.h"

#include <QPainter>

void CAlphaStatic::paintEvent(QPaintEvent *)
{
    const QPixmap bitmap = pixmap();
    if (bitmap.isNull())
        return;
    // The control fills no background of its own, so the parent's shows
    // where the picture is transparent.
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    const QRect square(0, 0, kSize, kSize);
    painter.drawPixmap(square, bitmap, square);
}
