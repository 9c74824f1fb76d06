/*
 * Measures how far two colours stand apart and shifts a colour that is too close to its
 * background. ContrastRatio compares luminances, and the other functions build on it.
 * BackgroundColour reduces a widget's brush to one colour to test against; StandingOut adjusts a
 * plain colour, LegibleOn a pixmap pixel by pixel, and its icon overload repeats that for each
 * size. StandingOut and LegibleOn share one method: halving the range between the colour and white
 * or black.
 */
#include "ImageContrast.h"

#include <QBrush>
#include <QGradient>
#include <QImage>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace {

// The linear light of each 8-bit channel value, worked out once: the
// pictures ask for it many times per pixel.
struct LinearChannels {
    double value[256];
    LinearChannels()
    {
        for (int i = 0; i < 256; ++i) {
            const double c = i / 255.0;
            // Values 0 to 10 fall on the straight part of the sRGB curve, 11 and up on the power
            // part.
            value[i] = c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        }
    }
};

double channel(int c)
{
    static const LinearChannels linear;
    return linear.value[std::clamp(c, 0, 255)];
}

double luminance(const QColor &c)
{
    // The weights add up to 1, so black gives 0 and white gives 1.
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

QColor mixed(const QColor &from, const QColor &to, double t)
{
    return QColor(int(std::lround(from.red() + (to.red() - from.red()) * t)),
                  int(std::lround(from.green() + (to.green() - from.green()) * t)),
                  int(std::lround(from.blue() + (to.blue() - from.blue()) * t)));
}

// Opaque enough to be part of the shape rather than the faintest of its
// smoothing.
bool solid(QRgb pixel)
{
    return qAlpha(pixel) >= 64;
}

// The pixel as it shows over the background.
QColor over(const QColor &colour, int alpha, const QColor &background)
{
    const double a = alpha / 255.0;
    return QColor(int(std::lround(colour.red() * a + background.red() * (1 - a))),
                  int(std::lround(colour.green() * a + background.green() * (1 - a))),
                  int(std::lround(colour.blue() * a + background.blue() * (1 - a))));
}

// Only the four side neighbours count, not the diagonal ones. A pixel at the picture's edge is on
// the outline too.
bool onOutline(const QImage &image, int x, int y)
{
    const int dx[] = {1, -1, 0, 0}, dy[] = {0, 0, 1, -1};
    for (int i = 0; i < 4; ++i) {
        const int nx = x + dx[i], ny = y + dy[i];
        if (nx < 0 || ny < 0 || nx >= image.width() || ny >= image.height() || !solid(image.pixel(nx, ny)))
            return true;
    }
    return false;
}

} // namespace

double ContrastRatio(const QColor &a, const QColor &b)
{
    double la = luminance(a), lb = luminance(b);
    if (la < lb)
        std::swap(la, lb);
    // The 0.05 keeps the divisor above zero: white on black gives 1.05 / 0.05 = 21.
    return (la + 0.05) / (lb + 0.05);
}

QColor BackgroundColour(const QWidget &widget)
{
    const QBrush brush = widget.palette().brush(widget.backgroundRole());
    const QGradient *gradient = brush.gradient();
    if (!gradient || gradient->stops().isEmpty())
        return brush.color();
    double r = 0, g = 0, b = 0;
    const QGradientStops stops = gradient->stops();
    for (const QGradientStop &stop : stops) {
        r += stop.second.red();
        g += stop.second.green();
        b += stop.second.blue();
    }
    const double n = double(stops.size());
    const QColor mean(int(std::lround(r / n)), int(std::lround(g / n)), int(std::lround(b / n)));
    // The mean decides the direction for the whole gradient. If white stands out more from it, the
    // lightest stop is the hardest to stand out from, otherwise the darkest.
    const bool dark = ContrastRatio(Qt::white, mean) >= ContrastRatio(Qt::black, mean);
    QColor hardest = stops.front().second;
    for (const QGradientStop &stop : stops)
        if (dark ? luminance(stop.second) > luminance(hardest) : luminance(stop.second) < luminance(hardest))
            hardest = stop.second;
    return hardest;
}

QColor StandingOut(const QColor &colour, const QColor &background)
{
    if (ContrastRatio(colour, background) >= kShapeContrast)
        return colour;
    const QColor towards = ContrastRatio(Qt::white, background) >= ContrastRatio(Qt::black, background)
                               ? QColor(Qt::white) : QColor(Qt::black);
    // Invariant: high is enough, low is not. The better of white and black has at least 4.58:1
    // (the root of 21) on any background, so 1 is a valid start for high. Twelve halvings narrow
    // the gap to 1/4096, and returning high keeps the result on the sufficient side. Black on
    // black ends at grey 90, the first grey to reach 3:1.
    double low = 0, high = 1;
    for (int step = 0; step < 12; ++step) {
        const double t = (low + high) / 2;
        (ContrastRatio(mixed(colour, towards, t), background) >= kShapeContrast ? high : low) = t;
    }
    return mixed(colour, towards, high);
}

QPixmap LegibleOn(const QPixmap &picture, const QColor &background)
{
    if (picture.isNull() || !background.isValid())
        return picture;
    // This format is not premultiplied, so colour and alpha can be changed separately; over() does
    // the blending for the test.
    const QImage source = picture.toImage().convertToFormat(QImage::Format_ARGB32);
    QImage image = source;
    const QColor towards = ContrastRatio(Qt::white, background) >= ContrastRatio(Qt::black, background)
                               ? QColor(Qt::white) : QColor(Qt::black);
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x) {
            const QRgb pixel = source.pixel(x, y);
            if (!solid(pixel) || !onOutline(source, x, y))
                continue;
            const QColor colour = QColor::fromRgb(pixel);
            int alpha = qAlpha(pixel);
            if (ContrastRatio(over(colour, alpha, background), background) >= kShapeContrast)
                continue;
            // A smoothed edge too faint to stand out even in white or black
            // is made solid: the line stays where it was drawn.
            if (ContrastRatio(over(towards, alpha, background), background) < kShapeContrast)
                alpha = 255;
            // The least move that gives the contrast keeps the most of the
            // colour as drawn.
            double low = 0, high = 1;
            for (int step = 0; step < 12; ++step) {
                const double t = (low + high) / 2;
                (ContrastRatio(over(mixed(colour, towards, t), alpha, background), background) >= kShapeContrast
                     ? high : low) = t;
            }
            const QColor moved = mixed(colour, towards, high);
            image.setPixel(x, y, qRgba(moved.red(), moved.green(), moved.blue(), alpha));
        }
    QPixmap result = QPixmap::fromImage(image);
    // The same ratio keeps the picture's logical size on a high-density screen.
    result.setDevicePixelRatio(picture.devicePixelRatio());
    return result;
}

QIcon LegibleOn(const QIcon &icon, const QColor &background)
{
    QIcon result;
    // A null icon has no sizes and comes back null.
    for (const QSize &size : icon.availableSizes())
        result.addPixmap(LegibleOn(icon.pixmap(size), background));
    return result;
}
