#pragma once
// An element that takes part in layout: it is measured against the space
// it may use, arranged into a rectangle and drawn there. Margin, explicit
// size, alignment and visibility are handled here for every kind.
#include "MarkupElement.h"

#include <QMarginsF>
#include <QRectF>
#include <QSizeF>

class QPainter;

// Hidden keeps its place in the layout but draws nothing and takes no
// mouse input; Collapsed also gives up its place.
enum class CMarkupVisibility { Visible, Hidden, Collapsed };
enum class CMarkupHorizontalAlignment { Left, Center, Right, Stretch };
enum class CMarkupVerticalAlignment { Top, Center, Bottom, Stretch };

class CMarkupUIElement : public CMarkupElement {
public:
    explicit CMarkupUIElement(CMarkupType type) : CMarkupElement(type) {}

    CMarkupVisibility GetVisibility() const { return m_visibility; }
    void SetVisibility(CMarkupVisibility visibility) { m_visibility = visibility; }
    QMarginsF GetMargin() const { return m_margin; }

    // Works out the size this element wants, margins included, within
    // available; either extent may be infinite. Never more than available.
    QSizeF Measure(const QSizeF &available);
    QSizeF GetDesiredSize() const { return m_desired; }
    // Places the element in slot (margins included) as its alignment says.
    void Arrange(const QRectF &slot);
    // Where the element was arranged, margins excluded.
    QRectF GetBounds() const { return m_bounds; }
    // Draws the element and its children as arranged; nothing unless visible.
    void Render(QPainter *painter) const;
    // The innermost element under point (a text run inside a text block),
    // or null where this element is not visible or not under the point.
    CMarkupElement *InputHitTest(const QPointF &point);

protected:
    bool ApplyAttribute(const QString &name, const QString &value, QString *error) override;

    // The content's wanted size within available (margins already taken off).
    virtual QSizeF MeasureOverride(const QSizeF &available) = 0;
    virtual void ArrangeOverride(const QRectF &rect) = 0;
    virtual void OnRender(QPainter *painter) const = 0;
    // Called only for points inside the bounds; the default is the element.
    virtual CMarkupElement *HitTestOverride(const QPointF &point);

    // Shrinks a size by margins, keeping infinite extents infinite.
    static QSizeF Deflate(const QSizeF &size, const QMarginsF &margins);

private:
    CMarkupVisibility m_visibility = CMarkupVisibility::Visible;
    QMarginsF m_margin;
    std::optional<double> m_width;
    std::optional<double> m_height;
    CMarkupHorizontalAlignment m_hAlign = CMarkupHorizontalAlignment::Stretch;
    CMarkupVerticalAlignment m_vAlign = CMarkupVerticalAlignment::Stretch;

    QSizeF m_desired;
    // The content's wanted size before it was limited to the available size.
    QSizeF m_contentDesired;
    QRectF m_bounds;
};
