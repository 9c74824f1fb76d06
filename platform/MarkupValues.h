#pragma once
// Converters from attribute text to typed values. Each returns nullopt for
// a malformed value, so a typo in markup fails the parse instead of being
// drawn as something else.
#include <QColor>
#include <QMarginsF>
#include <QString>

#include <initializer_list>
#include <optional>
#include <utility>

// A size or length in pixels: a finite number, not negative.
std::optional<double> ParseMarkupLength(const QString &text);
// A font size: a finite number above zero.
std::optional<double> ParseMarkupFontSize(const QString &text);
// "4" (all sides), "4, 2" (left and right, top and bottom) or
// "1, 7, 0, 3" (left, top, right, bottom); each side a length.
std::optional<QMarginsF> ParseMarkupThickness(const QString &text);
// "#rrggbb" or "#aarrggbb".
std::optional<QColor> ParseMarkupColor(const QString &text);
// Thin ... Black, as QFont weights.
std::optional<int> ParseMarkupFontWeight(const QString &text);

// One of a fixed set of names; like the rest of the markup's enumerations
// the match ignores case.
template <typename T>
std::optional<T> ParseMarkupEnum(const QString &text,
                                 std::initializer_list<std::pair<const char *, T>> names)
{
    const QString name = text.trimmed();
    for (const auto &[n, value] : names) {
        if (name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}
