/*
 * Gives inline elements their nesting rules and implied style, and lets them find the text they
 * occupy. An inline stores no geometry: GetRects climbs to the text block that did the layout and
 * asks it.
 */
#include "MarkupInlines.h"

#include "MarkupTextBlock.h"

#include <QFont>

// Keeps climbing past the first text block, because in nested blocks the outermost one lays out
// all the text. The first ancestor that is neither a text block nor an inline ends the search.
CMarkupTextBlock *CMarkupInline::GetTextBlock() const
{
    CMarkupTextBlock *owner = nullptr;
    for (CMarkupElement *e = GetParent(); e; e = e->GetParent()) {
        if (auto *block = dynamic_cast<CMarkupTextBlock *>(e))
            owner = block;
        else if (!dynamic_cast<CMarkupInline *>(e))
            break;
    }
    return owner;
}

QList<QRectF> CMarkupInline::GetRects() const
{
    const CMarkupTextBlock *block = GetTextBlock();
    return block ? block->GetInlineRects(this) : QList<QRectF>();
}

bool CMarkupSpan::AcceptsChild(const CMarkupElement &child, QString *error) const
{
    const CMarkupType type = child.GetType();
    if (type == CMarkupType::Run || type == CMarkupType::Bold)
        return true;
    if (type == CMarkupType::Hyperlink) {
        // A link inside a link has no sensible target for a click.
        for (const CMarkupElement *e = this; e; e = e->GetParent()) {
            if (e->GetType() == CMarkupType::Hyperlink) {
                *error = QStringLiteral("Hyperlink cannot be nested in a Hyperlink");
                return false;
            }
        }
        return true;
    }
    return CMarkupInline::AcceptsChild(child, error);
}

std::optional<int> CMarkupBold::ImpliedWeight() const
{
    return int(QFont::Bold);
}

bool CMarkupHyperlink::ApplyAttribute(const QString &name, const QString &value, QString *error)
{
    if (name == QLatin1String("ToolTip"))
        return true;
    return CMarkupSpan::ApplyAttribute(name, value, error);
}

std::optional<QColor> CMarkupHyperlink::ImpliedForeground() const
{
    return QColor(0, 0, 0xff);
}
