#pragma once
// How a difference is marked, in the tree and in the list beside it: a hue
// for each kind laid thinly over the skin's own background, so the skin's
// text colour stays as legible on it as on the background itself, and an
// icon that says the kind without the colour (a sign in a disc).
#include "ListCompare.h"

#include <QColor>
#include <QIcon>
#include <QPalette>
#include <QString>

QColor MarkBackground(CDiffKind kind, const QPalette &palette);
QIcon MarkIcon(CDiffKind kind);
// The kind in words, for tips.
QString MarkName(CDiffKind kind);
