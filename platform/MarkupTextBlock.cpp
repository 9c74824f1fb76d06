/*
 * Flattens a tree of runs, spans and nested text blocks into one string, lays it out in lines and
 * maps positions back to the runs. The collect method fills the string, the format ranges and
 * m_pieces together, so all three use the same character offsets. Both measuring and arranging
 * call layOut, which replaces the previous lines and pieces. Drawing, GetInlineRects and hit
 * testing read that shared state, so they need an arrange after the latest measure. The pieces
 * point at runs owned by the tree and must not outlive them.
 */
#include "MarkupTextBlock.h"

#include "MarkupInlines.h"
#include "MarkupValues.h"

#include <QPainter>
#include <QTextOption>

#include <cmath>

namespace {
// Lines are never wider than this; wide enough for any window, small enough
// for the text engine's fixed-point arithmetic.
constexpr double kUnboundedWidth = 1.0e6;

// An element counts as within itself, so asking for the rectangles of a single run works the same
// way as for a span.
bool isWithin(const CMarkupElement *element, const CMarkupElement *ancestor)
{
    for (const CMarkupElement *e = element; e; e = e->GetParent()) {
        if (e == ancestor)
            return true;
    }
    return false;
}
}

CMarkupTextBlock::CMarkupTextBlock() : CMarkupUIElement(CMarkupType::TextBlock) {}

CMarkupTextBlock::~CMarkupTextBlock() = default;

bool CMarkupTextBlock::ApplyAttribute(const QString &name, const QString &value, QString *error)
{
    if (name == QLatin1String("Padding")) {
        const auto padding = ParseMarkupThickness(value);
        if (!padding) {
            *error = QStringLiteral("bad Padding value '%1' on TextBlock").arg(value);
            return false;
        }
        m_padding = *padding;
        return true;
    }
    if (name == QLatin1String("TextWrapping")) {
        const auto wrap = ParseMarkupEnum<bool>(value, {{"Wrap", true}, {"NoWrap", false}});
        if (!wrap) {
            *error = QStringLiteral("bad TextWrapping value '%1' on TextBlock").arg(value);
            return false;
        }
        m_bWrap = *wrap;
        return true;
    }
    return CMarkupUIElement::ApplyAttribute(name, value, error);
}

bool CMarkupTextBlock::AcceptsChild(const CMarkupElement &child, QString *error) const
{
    switch (child.GetType()) {
    case CMarkupType::Run:
    case CMarkupType::Bold:
    case CMarkupType::Hyperlink:
    case CMarkupType::TextBlock:
        return true;
    default:
        return CMarkupUIElement::AcceptsChild(child, error);
    }
}

// Appends run text depth first and notes where each stretch begins. Runs "Hello " and "world" give
// pieces at 0 with length 6 and at 6 with length 5. A nested text block is walked like any span;
// its own text properties still count because each run's font and colour are looked up through its
// parents.
void CMarkupTextBlock::collect(CMarkupElement *element, QString &text,
                               QList<QTextLayout::FormatRange> &formats)
{
    for (int i = 0; i < element->GetChildCount(); ++i) {
        CMarkupElement *child = element->GetChild(i);
        if (auto *run = dynamic_cast<CMarkupRun *>(child)) {
            const QString runText = run->GetText();
            if (runText.isEmpty())
                continue;
            QTextLayout::FormatRange range;
            // Must be read before the run's text is appended, as the current length is the run's
            // start.
            range.start = int(text.size());
            range.length = int(runText.size());
            range.format.setFont(run->GetEffectiveFont());
            range.format.setForeground(run->GetEffectiveForeground());
            range.format.setFontUnderline(run->IsUnderlined());
            formats.append(range);
            m_pieces.push_back({range.start, range.length, run});
            text += runText;
        } else {
            collect(child, text, formats);
        }
    }
}

QString CMarkupTextBlock::GetText() const
{
    QString text;
    std::vector<const CMarkupElement *> pending{this};
    // Depth first, in document order.
    while (!pending.empty()) {
        const CMarkupElement *e = pending.back();
        pending.pop_back();
        if (const auto *run = dynamic_cast<const CMarkupRun *>(e))
            text += run->GetText();
        // Pushed last to first, so the first child is on top of the stack and is visited next.
        for (int i = e->GetChildCount() - 1; i >= 0; --i)
            pending.push_back(e->GetChild(i));
    }
    return text;
}

QSizeF CMarkupTextBlock::layOut(double width)
{
    QString text;
    QList<QTextLayout::FormatRange> formats;
    m_pieces.clear();
    collect(this, text, formats);

    // An infinite width, as a horizontal stack panel offers, leaves nothing to wrap against, so
    // the text is then laid out unwrapped.
    const bool wrap = m_bWrap && std::isfinite(width);
    QTextOption option;
    // Chinese has no spaces between words, so a line may also break between
    // any two characters when a word does not fit.
    option.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    m_layout.setText(text);
    m_layout.setFont(GetEffectiveFont());
    m_layout.setFormats(formats);
    m_layout.setTextOption(option);

    // Padding can use up the whole width and leave 0; wrapping then still has one pixel to work
    // with.
    const double lineWidth = wrap ? qMax(1.0, width) : kUnboundedWidth;
    double y = 0;
    double widest = 0;
    m_layout.beginLayout();
    // Each line must get its width before its height and natural width are read, since the width
    // decides which text it holds. The loop ends when no text is left and createLine returns an
    // invalid line.
    for (QTextLine line = m_layout.createLine(); line.isValid(); line = m_layout.createLine()) {
        line.setLineWidth(lineWidth);
        line.setPosition(QPointF(0, y));
        y += line.height();
        widest = qMax(widest, line.naturalTextWidth());
    }
    m_layout.endLayout();
    // Rounded up, so the text still fits when it is laid out again at the measured size: a natural
    // width of 40.3 reports 41, where 40 could force an extra break.
    return QSizeF(std::ceil(widest), std::ceil(y));
}

QSizeF CMarkupTextBlock::MeasureOverride(const QSizeF &available)
{
    const QSizeF text = layOut(Deflate(available, m_padding).width());
    return QSizeF(text.width() + m_padding.left() + m_padding.right(),
                  text.height() + m_padding.top() + m_padding.bottom());
}

void CMarkupTextBlock::ArrangeOverride(const QRectF &rect)
{
    // The final width may differ from the measured one (stretching), and the
    // lines have to break where they will be drawn.
    layOut(Deflate(rect.size(), m_padding).width());
    // Line positions inside the layout start at (0, 0). Drawing and GetInlineRects both add this
    // origin, which keeps the reported rectangles on the drawn text.
    m_origin = QPointF(rect.left() + m_padding.left(), rect.top() + m_padding.top());
}

void CMarkupTextBlock::OnRender(QPainter *painter) const
{
    m_layout.draw(painter, m_origin);
}

QList<QRectF> CMarkupTextBlock::GetInlineRects(const CMarkupElement *inlineElement) const
{
    QList<QRectF> rects;
    if (!inlineElement)
        return rects;
    for (const Piece &piece : m_pieces) {
        if (!isWithin(piece.run, inlineElement))
            continue;
        const int end = piece.start + piece.length;
        for (int i = 0; i < m_layout.lineCount(); ++i) {
            const QTextLine line = m_layout.lineAt(i);
            const int from = qMax(piece.start, line.textStart());
            const int to = qMin(end, line.textStart() + line.textLength());
            if (from >= to)
                continue;
            const double x1 = line.cursorToX(from);
            const double x2 = line.cursorToX(to);
            // In right-to-left text the later character lies further left, so the smaller x is
            // taken as the left edge and the width is made positive.
            rects.append(QRectF(m_origin.x() + qMin(x1, x2), m_origin.y() + line.y(),
                                std::abs(x2 - x1), line.height()));
        }
    }
    return rects;
}

// Returns the innermost run under the point, not the link or bold span around it; a caller
// interested in a link has to climb the run's parents. Padding and the space beside short lines
// belong to the block.
CMarkupElement *CMarkupTextBlock::HitTestOverride(const QPointF &point)
{
    for (const Piece &piece : m_pieces) {
        for (const QRectF &rect : GetInlineRects(piece.run)) {
            if (rect.contains(point))
                return piece.run;
        }
    }
    return this;
}
