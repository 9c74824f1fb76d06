/*
 * Converts a window placement to its stored bytes and back; the order of the put calls in ToBytes
 * must match the field numbers FromBytes reads.
 */
#include "WindowPlacement.h"

#include <QtEndian>

namespace {
void put(QByteArray &out, qint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

// Does no bounds check: FromBytes tests the size first, so field 10 reads bytes 40 to 43.
qint32 get(const QByteArray &in, int field)
{
    return qFromLittleEndian<qint32>(in.constData() + 4 * field);
}
}

QByteArray CWindowPlacement::ToBytes() const
{
    QByteArray out;
    out.reserve(kSize);
    put(out, qint32(length));
    put(out, qint32(flags));
    put(out, showCmd);
    put(out, ptMinPosition.x());
    put(out, ptMinPosition.y());
    put(out, ptMaxPosition.x());
    put(out, ptMaxPosition.y());
    // Stored rectangles end one past their last pixel.
    put(out, rcNormalPosition.left());
    put(out, rcNormalPosition.top());
    // QRect::right() would be one less: left 10 and width 100 store 110, not 109.
    put(out, rcNormalPosition.left() + rcNormalPosition.width());
    put(out, rcNormalPosition.top() + rcNormalPosition.height());
    return out;
}

std::optional<CWindowPlacement> CWindowPlacement::FromBytes(const QByteArray &bytes)
{
    if (bytes.size() != kSize)
        return std::nullopt;
    CWindowPlacement p;
    p.length = quint32(get(bytes, 0));
    p.flags = quint32(get(bytes, 1));
    p.showCmd = get(bytes, 2);
    p.ptMinPosition = QPoint(get(bytes, 3), get(bytes, 4));
    p.ptMaxPosition = QPoint(get(bytes, 5), get(bytes, 6));
    // 64 bits keep the differences from overflowing: left -2147483648 and right 2147483647 give
    // 4294967295, which the test rejects.
    const qint64 left = get(bytes, 7), top = get(bytes, 8), right = get(bytes, 9), bottom = get(bytes, 10);
    // A rectangle of no area (or turned inside out) places nothing.
    if (right > left && bottom > top && right - left <= 0x7FFFFFFF && bottom - top <= 0x7FFFFFFF)
        p.rcNormalPosition = QRect(int(left), int(top), int(right - left), int(bottom - top));
    // After a rejected rectangle the other fields still come back, with rcNormalPosition left
    // null.
    return p;
}
