#pragma once
// Bitmaps and icons of the program, addressed by number: PNG files named
// by their number in the compiled-in resources.
#include <QPixmap>
#include <vector>

QPixmap LoadResBitmap(unsigned id);
// Cuts a strip of images, each width x height, left to right.
std::vector<QPixmap> SplitImageStrip(const QPixmap &strip, int width, int height);
