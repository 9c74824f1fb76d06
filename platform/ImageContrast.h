#pragma once
// Pictures drawn for a light background (the toolbar's, the tabs') vanish
// on a dark skin: black scissors on near-black. A picture is made legible
// on a background by moving the pixels of its outline that stand out too
// little (under the 3:1 that shapes need) towards white or black, whichever
// stands out more; the inside stays as drawn, so a white page keeps its
// white and only its black edge turns light.
#include <QColor>
#include <QIcon>
#include <QPixmap>

// The contrast of two colours, 1 to 21, from their relative luminance, as
// accessibility guidelines define it.
double ContrastRatio(const QColor &a, const QColor &b);

// The colour of a widget's background that a picture must stand out from:
// of a skin's gradient, the stop nearest to the white or black the picture
// would move towards, so that it stands out from every part.
QColor BackgroundColour(const QWidget &widget);

// The least contrast an outline needs.
constexpr double kShapeContrast = 3.0;

// colour, moved towards white or black just as far as it takes to stand
// out from background by the 3:1 shapes need.
QColor StandingOut(const QColor &colour, const QColor &background);

QPixmap LegibleOn(const QPixmap &picture, const QColor &background);
// Every size of the icon, in its normal mode; Qt derives the disabled look.
QIcon LegibleOn(const QIcon &icon, const QColor &background);
