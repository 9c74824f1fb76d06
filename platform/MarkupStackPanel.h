#pragma once
// Children one after another, top to bottom or left to right; each gets
// the panel's full width (or height) and the length it asked for.
#include "MarkupUIElement.h"

enum class CMarkupOrientation { Vertical, Horizontal };

class CMarkupStackPanel : public CMarkupUIElement {
public:
    CMarkupStackPanel() : CMarkupUIElement(CMarkupType::StackPanel) {}

    CMarkupOrientation GetOrientation() const { return m_orientation; }

protected:
    bool ApplyAttribute(const QString &name, const QString &value, QString *error) override;
    bool AcceptsChild(const CMarkupElement &child, QString *error) const override;
    QSizeF MeasureOverride(const QSizeF &available) override;
    void ArrangeOverride(const QRectF &rect) override;
    void OnRender(QPainter *painter) const override;
    CMarkupElement *HitTestOverride(const QPointF &point) override;

private:
    CMarkupUIElement *item(int index) const { return static_cast<CMarkupUIElement *>(GetChild(index)); }

    CMarkupOrientation m_orientation = CMarkupOrientation::Vertical;
};
