/*
 * Stacks child boxes along one axis and gives them the panel's full extent on the other. Measuring
 * adds up the children's desired lengths and takes the largest cross size; arranging reads those
 * stored sizes back, so the children must have been measured first. Rendering goes through the
 * children forwards and hit testing goes backwards.
 */
#include "MarkupStackPanel.h"

#include "MarkupValues.h"

#include <limits>

bool CMarkupStackPanel::ApplyAttribute(const QString &name, const QString &value, QString *error)
{
    if (name != QLatin1String("Orientation"))
        return CMarkupUIElement::ApplyAttribute(name, value, error);
    const auto orientation = ParseMarkupEnum<CMarkupOrientation>(value, {
        {"Vertical", CMarkupOrientation::Vertical},
        {"Horizontal", CMarkupOrientation::Horizontal},
    });
    if (!orientation) {
        *error = QStringLiteral("bad Orientation value '%1' on StackPanel").arg(value);
        return false;
    }
    m_orientation = *orientation;
    return true;
}

// The item helper casts children to CMarkupUIElement without a check and relies on this test. Bare
// runs, bold spans and links are not such elements, so they need a text block around them.
bool CMarkupStackPanel::AcceptsChild(const CMarkupElement &child, QString *error) const
{
    if (dynamic_cast<const CMarkupUIElement *>(&child))
        return true;
    return CMarkupUIElement::AcceptsChild(child, error);
}

QSizeF CMarkupStackPanel::MeasureOverride(const QSizeF &available)
{
    // Along the stacking direction the children may take all they want.
    const double unbounded = std::numeric_limits<double>::infinity();
    const bool vertical = m_orientation == CMarkupOrientation::Vertical;
    const QSizeF offer = vertical ? QSizeF(available.width(), unbounded) : QSizeF(unbounded, available.height());
    // For a vertical panel, children of 50x20 and 80x30 give along 50 and across 80, so the result
    // is 80x50. An empty panel measures 0x0.
    double along = 0;
    double across = 0;
    for (int i = 0; i < GetChildCount(); ++i) {
        const QSizeF size = item(i)->Measure(offer);
        along += vertical ? size.height() : size.width();
        across = qMax(across, vertical ? size.width() : size.height());
    }
    return vertical ? QSizeF(across, along) : QSizeF(along, across);
}

void CMarkupStackPanel::ArrangeOverride(const QRectF &rect)
{
    double offset = 0;
    for (int i = 0; i < GetChildCount(); ++i) {
        CMarkupUIElement *child = item(i);
        // The desired size already includes the child's margins, so offsets simply add up: heights
        // 20 and 30 put the second child 20 below the top. A collapsed child measures zero and
        // takes no room.
        const QSizeF size = child->GetDesiredSize();
        if (m_orientation == CMarkupOrientation::Vertical) {
            child->Arrange(QRectF(rect.left(), rect.top() + offset, rect.width(), size.height()));
            offset += size.height();
        } else {
            child->Arrange(QRectF(rect.left() + offset, rect.top(), size.width(), rect.height()));
            offset += size.width();
        }
    }
}

void CMarkupStackPanel::OnRender(QPainter *painter) const
{
    for (int i = 0; i < GetChildCount(); ++i)
        item(i)->Render(painter);
}

CMarkupElement *CMarkupStackPanel::HitTestOverride(const QPointF &point)
{
    // Later children are drawn on top, so they are asked first.
    for (int i = GetChildCount() - 1; i >= 0; --i) {
        if (CMarkupElement *hit = item(i)->InputHitTest(point))
            return hit;
    }
    // A point inside the panel that no child claims belongs to the panel itself.
    return this;
}
