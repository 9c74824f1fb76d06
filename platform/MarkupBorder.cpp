/*
 * Lays out, paints and hit-tests a box whose edge and padding surround a single child. Attributes
 * fill in the margins and colours; measuring adds both margins to the child's size, and arranging
 * takes the same margins off again before placing the child. Painting uses the edge thickness
 * alone, so the background also covers the padding.
 */
#include "MarkupBorder.h"

#include "MarkupValues.h"

#include <QPainter>

CMarkupUIElement *CMarkupBorder::GetContent() const
{
    // The cast holds only while every child is a CMarkupUIElement; AcceptsChild leaves any other
    // kind to the base class's judgement.
    return static_cast<CMarkupUIElement *>(GetChild(0));
}

bool CMarkupBorder::ApplyAttribute(const QString &name, const QString &value, QString *error)
{
    // Three outcomes: empty means the name is not one handled here and goes to the base class,
    // false means a value that did not parse, true means it was stored. A bad value leaves the
    // earlier setting as it was.
    std::optional<bool> ok;
    if (name == QLatin1String("Padding") || name == QLatin1String("BorderThickness")) {
        const auto thickness = ParseMarkupThickness(value);
        if (thickness)
            (name == QLatin1String("Padding") ? m_padding : m_borderThickness) = *thickness;
        ok = thickness.has_value();
    } else if (name == QLatin1String("BorderBrush") || name == QLatin1String("Background")) {
        const auto colour = ParseMarkupColor(value);
        if (colour)
            (name == QLatin1String("Background") ? m_background : m_borderBrush) = *colour;
        ok = colour.has_value();
    }
    if (!ok)
        return CMarkupUIElement::ApplyAttribute(name, value, error);
    if (!*ok)
        *error = QStringLiteral("bad %1 value '%2' on Border").arg(name, value);
    return *ok;
}

bool CMarkupBorder::AcceptsChild(const CMarkupElement &child, QString *error) const
{
    if (!dynamic_cast<const CMarkupUIElement *>(&child))
        return CMarkupUIElement::AcceptsChild(child, error);
    if (GetChildCount() > 0) {
        *error = QStringLiteral("Border can hold only one child");
        return false;
    }
    return true;
}

QSizeF CMarkupBorder::MeasureOverride(const QSizeF &available)
{
    // With thickness 1 and padding 4 on all sides, each edge is 5, so a 50 x 20 child asks for 60
    // x 30. Without a child the margins alone make up the size.
    const QMarginsF edges = m_borderThickness + m_padding;
    QSizeF content(0, 0);
    if (CMarkupUIElement *child = GetContent())
        content = child->Measure(Deflate(available, edges));
    return QSizeF(content.width() + edges.left() + edges.right(),
                  content.height() + edges.top() + edges.bottom());
}

void CMarkupBorder::ArrangeOverride(const QRectF &rect)
{
    if (CMarkupUIElement *child = GetContent()) {
        // Must be the same sum as in MeasureOverride, or the child gets a different space from the
        // one it was measured for.
        const QMarginsF edges = m_borderThickness + m_padding;
        const QSizeF inner = Deflate(rect.size(), edges);
        child->Arrange(QRectF(rect.left() + edges.left(), rect.top() + edges.top(), inner.width(), inner.height()));
    }
}

void CMarkupBorder::OnRender(QPainter *painter) const
{
    const QRectF outer = GetBounds();
    const QMarginsF &t = m_borderThickness;
    const QSizeF innerSize = Deflate(outer.size(), t);
    const QRectF inner(outer.left() + t.left(), outer.top() + t.top(), innerSize.width(), innerSize.height());
    if (m_background.isValid())
        painter->fillRect(inner, m_background);
    if (m_borderBrush.isValid()) {
        // Four bands rather than a stroked rectangle, so each side keeps its
        // own thickness and a one-pixel edge lands on whole pixels.
        painter->fillRect(QRectF(outer.left(), outer.top(), outer.width(), t.top()), m_borderBrush);
        painter->fillRect(QRectF(outer.left(), outer.bottom() - t.bottom(), outer.width(), t.bottom()), m_borderBrush);
        // The side bands span only the inner height, because the top and bottom bands already
        // cover the corners; a translucent brush would otherwise show darker there.
        painter->fillRect(QRectF(outer.left(), inner.top(), t.left(), inner.height()), m_borderBrush);
        painter->fillRect(QRectF(outer.right() - t.right(), inner.top(), t.right(), inner.height()), m_borderBrush);
    }
    // Painted last, so that the child lies over the background and the edge.
    if (const CMarkupUIElement *child = GetContent())
        child->Render(painter);
}

// The child is asked first, so the innermost element wins. Any other point yields the border
// itself, whether or not a background is set; no bounds are checked here.
CMarkupElement *CMarkupBorder::HitTestOverride(const QPointF &point)
{
    if (CMarkupUIElement *child = GetContent()) {
        if (CMarkupElement *hit = child->InputHitTest(point))
            return hit;
    }
    return this;
}
