#pragma once
// A box around at most one child: a background, an edge of its own
// thickness and colour, and padding between the edge and the child.
#include "MarkupUIElement.h"

class CMarkupBorder : public CMarkupUIElement {
public:
    CMarkupBorder() : CMarkupUIElement(CMarkupType::Border) {}

    QMarginsF GetPadding() const { return m_padding; }
    QMarginsF GetBorderThickness() const { return m_borderThickness; }
    // Invalid colours when not set: nothing is painted for them.
    QColor GetBorderBrush() const { return m_borderBrush; }
    QColor GetBackground() const { return m_background; }
    CMarkupUIElement *GetContent() const;

protected:
    bool ApplyAttribute(const QString &name, const QString &value, QString *error) override;
    bool AcceptsChild(const CMarkupElement &child, QString *error) const override;
    QSizeF MeasureOverride(const QSizeF &available) override;
    void ArrangeOverride(const QRectF &rect) override;
    void OnRender(QPainter *painter) const override;
    CMarkupElement *HitTestOverride(const QPointF &point) override;

private:
    QMarginsF m_padding;
    QMarginsF m_borderThickness;
    QColor m_borderBrush;
    QColor m_background;
};
