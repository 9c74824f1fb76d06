/*
 * Gives boxes their shared layout behaviour: margin, explicit size, alignment and visibility are
 * handled here, and subclasses supply the content through the Override methods and OnRender.
 * Layout takes two passes: Measure stores the desired sizes, then Arrange turns a slot into
 * m_bounds using them. Rendering and hit testing come after both. Subclasses work with sizes and
 * rectangles from which the margin has already been taken off.
 */
#include "MarkupUIElement.h"

#include "MarkupValues.h"

#include <cmath>

bool CMarkupUIElement::ApplyAttribute(const QString &name, const QString &value, QString *error)
{
    // Has three states: empty means the name is not a box attribute and goes on to the base class,
    // while true and false tell whether a known attribute's value was accepted.
    std::optional<bool> ok;
    if (name == QLatin1String("Margin")) {
        const auto margin = ParseMarkupThickness(value);
        if (margin)
            m_margin = *margin;
        ok = margin.has_value();
    } else if (name == QLatin1String("Width")) {
        m_width = ParseMarkupLength(value);
        ok = m_width.has_value();
    } else if (name == QLatin1String("Height")) {
        m_height = ParseMarkupLength(value);
        ok = m_height.has_value();
    } else if (name == QLatin1String("HorizontalAlignment")) {
        const auto align = ParseMarkupEnum<CMarkupHorizontalAlignment>(value, {
            {"Left", CMarkupHorizontalAlignment::Left},
            {"Center", CMarkupHorizontalAlignment::Center},
            {"Right", CMarkupHorizontalAlignment::Right},
            {"Stretch", CMarkupHorizontalAlignment::Stretch},
        });
        if (align)
            m_hAlign = *align;
        ok = align.has_value();
    } else if (name == QLatin1String("VerticalAlignment")) {
        const auto align = ParseMarkupEnum<CMarkupVerticalAlignment>(value, {
            {"Top", CMarkupVerticalAlignment::Top},
            {"Center", CMarkupVerticalAlignment::Center},
            {"Bottom", CMarkupVerticalAlignment::Bottom},
            {"Stretch", CMarkupVerticalAlignment::Stretch},
        });
        if (align)
            m_vAlign = *align;
        ok = align.has_value();
    } else if (name == QLatin1String("Visibility")) {
        const auto visibility = ParseMarkupEnum<CMarkupVisibility>(value, {
            {"Visible", CMarkupVisibility::Visible},
            {"Hidden", CMarkupVisibility::Hidden},
            {"Collapsed", CMarkupVisibility::Collapsed},
        });
        if (visibility)
            m_visibility = *visibility;
        ok = visibility.has_value();
    }
    if (!ok)
        return CMarkupElement::ApplyAttribute(name, value, error);
    if (!*ok)
        *error = QStringLiteral("bad %1 value '%2' on %3").arg(name, value, GetTypeName());
    return *ok;
}

QSizeF CMarkupUIElement::Deflate(const QSizeF &size, const QMarginsF &margins)
{
    // inf minus a margin stays inf, which is what an unbounded extent needs.
    return QSizeF(qMax(0.0, size.width() - margins.left() - margins.right()),
                  qMax(0.0, size.height() - margins.top() - margins.bottom()));
}

QSizeF CMarkupUIElement::Measure(const QSizeF &available)
{
    if (m_visibility == CMarkupVisibility::Collapsed) {
        // Both sizes are cleared, so nothing from an earlier visible state stays behind. A hidden
        // element does not come this way and keeps its room.
        m_desired = m_contentDesired = QSizeF(0, 0);
        return m_desired;
    }
    QSizeF inner = Deflate(available, m_margin);
    // An explicit width can narrow the offer but not widen it, so content is measured against what
    // is really there.
    if (m_width)
        inner.setWidth(qMin(inner.width(), *m_width));
    if (m_height)
        inner.setHeight(qMin(inner.height(), *m_height));
    QSizeF content = MeasureOverride(inner);
    // The explicit size replaces the measured one, whether the content came out smaller or larger.
    // With 100 available, margins of 10 on each side and Width 50, the content is offered 50,
    // counts as 50, and the desired width is 70.
    if (m_width)
        content.setWidth(*m_width);
    if (m_height)
        content.setHeight(*m_height);
    // Kept without margins and before the limit below, because Arrange applies the margins to the
    // slot itself.
    m_contentDesired = content;
    m_desired = QSizeF(content.width() + m_margin.left() + m_margin.right(),
                       content.height() + m_margin.top() + m_margin.bottom());
    // An element does not ask for more than it was offered; along an unbounded direction this
    // limits nothing.
    m_desired = m_desired.boundedTo(QSizeF(qMax(0.0, available.width()), qMax(0.0, available.height())));
    return m_desired;
}

void CMarkupUIElement::Arrange(const QRectF &slot)
{
    if (m_visibility == CMarkupVisibility::Collapsed) {
        m_bounds = QRectF(slot.topLeft(), QSizeF(0, 0));
        return;
    }
    const QRectF area(slot.left() + m_margin.left(), slot.top() + m_margin.top(),
                      qMax(0.0, slot.width() - m_margin.left() - m_margin.right()),
                      qMax(0.0, slot.height() - m_margin.top() - m_margin.bottom()));

    double width = area.width();
    double x = area.left();
    // Plain stretching keeps the whole area; otherwise the content width is used, cut to the area.
    // In a slot 200 wide starting at 0, margins of 10 leave 180 from x 10. Content 100 wide then
    // lands at 10 for Left, 50 for Center and 90 for Right.
    if (m_hAlign != CMarkupHorizontalAlignment::Stretch || m_width) {
        width = qMin(m_contentDesired.width(), area.width());
        // An explicit width with stretch alignment is centred, as in the
        // layout systems this markup comes from.
        if (m_hAlign == CMarkupHorizontalAlignment::Center || m_hAlign == CMarkupHorizontalAlignment::Stretch)
            x += (area.width() - width) / 2;
        else if (m_hAlign == CMarkupHorizontalAlignment::Right)
            x += area.width() - width;
    }
    double height = area.height();
    double y = area.top();
    if (m_vAlign != CMarkupVerticalAlignment::Stretch || m_height) {
        height = qMin(m_contentDesired.height(), area.height());
        if (m_vAlign == CMarkupVerticalAlignment::Center || m_vAlign == CMarkupVerticalAlignment::Stretch)
            y += (area.height() - height) / 2;
        else if (m_vAlign == CMarkupVerticalAlignment::Bottom)
            y += area.height() - height;
    }
    m_bounds = QRectF(x, y, width, height);
    // The bounds are set first, then the content is placed in the same rectangle that hit testing
    // checks.
    ArrangeOverride(m_bounds);
}

void CMarkupUIElement::Render(QPainter *painter) const
{
    if (m_visibility == CMarkupVisibility::Visible && painter)
        OnRender(painter);
}

CMarkupElement *CMarkupUIElement::InputHitTest(const QPointF &point)
{
    // The bounds exclude the margin, so a point in the margin misses this element. Hidden elements
    // are passed over as well, although they still take up space.
    if (m_visibility != CMarkupVisibility::Visible || !m_bounds.contains(point))
        return nullptr;
    return HitTestOverride(point);
}

CMarkupElement *CMarkupUIElement::HitTestOverride(const QPointF &)
{
    return this;
}
