/*
 * Turns attribute strings into typed values, with nullopt as the one signal for rejected input.
 * The length parser is the base: font sizes and each side of a thickness go through it, so they
 * share its trimming and its refusal of empty, negative or non-finite text.
 */
#include "MarkupValues.h"

#include <QFont>
#include <QStringList>

#include <cmath>

std::optional<double> ParseMarkupLength(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value) || value < 0)
        return std::nullopt;
    return value;
}

std::optional<double> ParseMarkupFontSize(const QString &text)
{
    const auto value = ParseMarkupLength(text);
    if (!value || *value <= 0)
        return std::nullopt;
    return value;
}

std::optional<QMarginsF> ParseMarkupThickness(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(','));
    double sides[4] = {};
    // Stops at four sides to stay inside the array; the switch then rejects three parts or more
    // than four. For "4, 2" sides holds 4, 2, 0, 0 and the margins become 4, 2, 4, 2.
    for (qsizetype i = 0; i < parts.size() && i < 4; ++i) {
        const auto value = ParseMarkupLength(parts[i]);
        if (!value)
            return std::nullopt;
        sides[i] = *value;
    }
    switch (parts.size()) {
    case 1:
        return QMarginsF(sides[0], sides[0], sides[0], sides[0]);
    case 2:
        return QMarginsF(sides[0], sides[1], sides[0], sides[1]);
    case 4:
        return QMarginsF(sides[0], sides[1], sides[2], sides[3]);
    default:
        return std::nullopt;
    }
}

std::optional<QColor> ParseMarkupColor(const QString &text)
{
    const QString value = text.trimmed();
    if ((value.size() != 7 && value.size() != 9) || !value.startsWith(QLatin1Char('#')))
        return std::nullopt;
    // Each digit is checked because toUInt in base 16 would also take a sign or an "0x" prefix.
    for (qsizetype i = 1; i < value.size(); ++i) {
        const char16_t c = value[i].unicode();
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return std::nullopt;
    }
    const uint argb = value.mid(1).toUInt(nullptr, 16);
    // Six digits carry no alpha: the colour is opaque.
    return QColor::fromRgba(value.size() == 7 ? (argb | 0xff000000u) : argb);
}

std::optional<int> ParseMarkupFontWeight(const QString &text)
{
    return ParseMarkupEnum<int>(text, {
        {"Thin", QFont::Thin},
        {"ExtraLight", QFont::ExtraLight},
        {"Light", QFont::Light},
        {"Normal", QFont::Normal},
        {"Regular", QFont::Normal},
        {"Medium", QFont::Medium},
        {"SemiBold", QFont::DemiBold},
        {"Bold", QFont::Bold},
        {"ExtraBold", QFont::ExtraBold},
        {"Black", QFont::Black},
    });
}
