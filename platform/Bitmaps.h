#pragma once
// Bitmaps and icons of the program, addressed by number: PNG files named
// by their number in the compiled-in resources.
#include <QIcon>
#include <QPixmap>
#include <vector>

QPixmap LoadResBitmap(unsigned id);
// Icons are numbered apart from bitmaps (icon 128 and bitmap 128 differ).
QIcon LoadResIcon(unsigned id);
// Cuts a strip of images, each width x height, left to right.
std::vector<QPixmap> SplitImageStrip(const QPixmap &strip, int width, int height);
