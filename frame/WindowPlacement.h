#pragma once
// The window-placement record as it is stored: 44 bytes of little-endian
// 32-bit fields: length, flags, show command, minimised position,
// maximised position, normal rectangle (left, top, right, bottom).
#include <QByteArray>
#include <QPoint>
#include <QRect>
#include <optional>

struct CWindowPlacement {
    static constexpr int kSize = 44;

    quint32 length = kSize;
    quint32 flags = 0;
    qint32 showCmd = 0;
    QPoint ptMinPosition{-1, -1};
    QPoint ptMaxPosition{-1, -1};
    QRect rcNormalPosition;  // right and bottom are exclusive, as stored

    QByteArray ToBytes() const;
    // Only a record of exactly kSize bytes is read.
    static std::optional<CWindowPlacement> FromBytes(const QByteArray &bytes);
};
