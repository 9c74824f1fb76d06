#pragma once
// A block of flowing text made of runs, bold spans, hyperlinks and nested
// text blocks, optionally wrapped at the block's width. A text block inside
// another one flows as a span of the outer block's text: only its text
// properties count, its box properties (margin, padding, wrapping) do not.
#include "MarkupUIElement.h"

#include <QList>
#include <QTextLayout>

#include <memory>
#include <vector>

class CMarkupRun;

class CMarkupTextBlock : public CMarkupUIElement {
public:
    CMarkupTextBlock();
    ~CMarkupTextBlock() override;

    QMarginsF GetPadding() const { return m_padding; }
    bool IsWrapping() const { return m_bWrap; }
    // All the text inside, in order, as it is laid out.
    QString GetText() const;
    // Where the text of inlineElement (a run or a span inside this block)
    // was drawn at the last arrange: one rectangle per line it spans.
    QList<QRectF> GetInlineRects(const CMarkupElement *inlineElement) const;

protected:
    bool ApplyAttribute(const QString &name, const QString &value, QString *error) override;
    bool AcceptsChild(const CMarkupElement &child, QString *error) const override;
    bool AcceptsTextProperties() const override { return true; }
    QSizeF MeasureOverride(const QSizeF &available) override;
    void ArrangeOverride(const QRectF &rect) override;
    void OnRender(QPainter *painter) const override;
    CMarkupElement *HitTestOverride(const QPointF &point) override;

private:
    // One run's stretch of the laid-out text.
    struct Piece {
        int start;
        int length;
        CMarkupRun *run;
    };

    void collect(CMarkupElement *element, QString &text, QList<QTextLayout::FormatRange> &formats);
    // Breaks the text into lines no wider than width; returns the text's size.
    QSizeF layOut(double width);

    QMarginsF m_padding;
    bool m_bWrap = false;

    QTextLayout m_layout;
    std::vector<Piece> m_pieces;
    QPointF m_origin;
};
