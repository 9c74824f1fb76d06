/*
 * Builds resource paths from image numbers and cuts strips into single images.
 */
#include "Bitmaps.h"

QPixmap LoadResBitmap(unsigned id)
{
    return QPixmap(QStringLiteral(":/res/bitmaps/%1.png").arg(id));
}

QIcon LoadResIcon(unsigned id)
{
    return QIcon(QStringLiteral(":/res/bitmaps/icons/%1.png").arg(id));
}

std::vector<QPixmap> SplitImageStrip(const QPixmap &strip, int width, int height)
{
    std::vector<QPixmap> images;
    if (width <= 0 || height <= 0)
        return images;
    // A remainder narrower than width is dropped: a strip 50 wide cut at 16 gives three images.
    for (int x = 0; x + width <= strip.width(); x += width)
        images.push_back(strip.copy(x, 0, width, height));
    return images;
}
