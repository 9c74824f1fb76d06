#include "Bitmaps.h"

#include <QImageReader>

namespace {

// The resources' pictures are all PNG, which Qt reads itself: told so, the
// reader asks no image plugin whether it knows the format (which loads
// every plugin there is).
QPixmap readPng(const QString &path)
{
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(reader.read());
}

} // namespace

QPixmap LoadResBitmap(unsigned id)
{
    return readPng(QStringLiteral(":/res/bitmaps/%1.png").arg(id));
}

QIcon LoadResIcon(unsigned id)
{
    // From the picture rather than the file name, which has the icon read
    // the file with its format guessed.
    const QPixmap picture = readPng(QStringLiteral(":/res/bitmaps/icons/%1.png").arg(id));
    return picture.isNull() ? QIcon() : QIcon(picture);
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
