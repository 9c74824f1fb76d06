/*
 * Holds the nodes of a markup tree and works out the text style that applies at each of them.
 * SetAttribute runs the virtual ApplyAttribute chain, which leaves parsed text properties in
 * optional members, and records the written value once the chain has accepted it. AddChild asks
 * the virtual AcceptsChild, then takes ownership and sets the parent link. The style queries climb
 * those parent links on each call and cache nothing, so a change on an ancestor shows at the next
 * query. The error pointer must not be null, because failing paths write through it.
 */
#include "MarkupElement.h"

#include "MarkupValues.h"

#include <atomic>

namespace {
// Atomic, so elements created on different threads still get distinct serials. Counting starts at
// 1, which makes the first element's serial 1.
std::atomic<std::uint64_t> g_nextSerial{1};

const QString kAttachedPrefix = QStringLiteral("TextBlock.");
}

CMarkupElement::CMarkupElement(CMarkupType type)
    : m_type(type), m_nSerial(g_nextSerial.fetch_add(1))
{
}

CMarkupElement::~CMarkupElement() = default;

QString CMarkupElement::GetTypeName() const
{
    switch (m_type) {
    case CMarkupType::Border: return QStringLiteral("Border");
    case CMarkupType::StackPanel: return QStringLiteral("StackPanel");
    case CMarkupType::TextBlock: return QStringLiteral("TextBlock");
    case CMarkupType::Run: return QStringLiteral("Run");
    case CMarkupType::Bold: return QStringLiteral("Bold");
    case CMarkupType::Hyperlink: return QStringLiteral("Hyperlink");
    }
    return QString();
}

CMarkupElement *CMarkupElement::GetChild(int index) const
{
    if (index < 0 || index >= GetChildCount())
        return nullptr;
    return m_children[size_t(index)].get();
}

std::optional<QString> CMarkupElement::GetAttribute(const QString &name) const
{
    for (const auto &[n, value] : m_attributes) {
        if (n == name)
            return value;
    }
    return std::nullopt;
}

// Applying comes first, so a refused value is not recorded and GetAttribute keeps returning the
// earlier one. Setting an accepted name again overwrites its entry in place: Tag set to "a" and
// then "b" leaves one entry holding "b".
bool CMarkupElement::SetAttribute(const QString &name, const QString &value, QString *error)
{
    if (!ApplyAttribute(name, value, error))
        return false;
    for (auto &attribute : m_attributes) {
        if (attribute.first == name) {
            attribute.second = value;
            return true;
        }
    }
    m_attributes.emplace_back(name, value);
    return true;
}

bool CMarkupElement::AddChild(std::unique_ptr<CMarkupElement> child, QString *error)
{
    // The child is held by value, so a refused one is destroyed when this returns; callers must
    // not keep using a raw pointer to it.
    if (!child || !AcceptsChild(*child, error))
        return false;
    // A plain back pointer is enough, since the parent owns the child through m_children.
    child->m_pParent = this;
    m_children.push_back(std::move(child));
    return true;
}

bool CMarkupElement::ApplyAttribute(const QString &name, const QString &value, QString *error)
{
    if (name == QLatin1String("Tag"))
        return true;
    // The attached form works on every element kind that reaches this base method:
    // "TextBlock.FontSize" on a Border becomes "FontSize", kept there for the text further down to
    // inherit.
    if (name.startsWith(kAttachedPrefix))
        return ApplyTextProperty(name.mid(kAttachedPrefix.size()), value, error);
    if (AcceptsTextProperties()
        && (name == QLatin1String("FontFamily") || name == QLatin1String("FontSize")
            || name == QLatin1String("FontWeight") || name == QLatin1String("Foreground")))
        return ApplyTextProperty(name, value, error);
    *error = QStringLiteral("%1 has no attribute %2").arg(GetTypeName(), name);
    return false;
}

bool CMarkupElement::ApplyTextProperty(const QString &property, const QString &value, QString *error)
{
    bool ok = true;
    if (property == QLatin1String("FontFamily")) {
        ok = !value.trimmed().isEmpty();
        if (ok)
            m_fontFamily = value.trimmed();
    } else if (property == QLatin1String("FontSize")) {
        m_fontSize = ParseMarkupFontSize(value);
        ok = m_fontSize.has_value();
    } else if (property == QLatin1String("FontWeight")) {
        m_fontWeight = ParseMarkupFontWeight(value);
        ok = m_fontWeight.has_value();
    } else if (property == QLatin1String("Foreground")) {
        m_foreground = ParseMarkupColor(value);
        ok = m_foreground.has_value();
    } else {
        *error = QStringLiteral("unknown text property %1 on %2").arg(property, GetTypeName());
        return false;
    }
    if (!ok)
        *error = QStringLiteral("bad %1 value '%2' on %3").arg(property, value, GetTypeName());
    return ok;
}

bool CMarkupElement::AcceptsChild(const CMarkupElement &child, QString *error) const
{
    *error = QStringLiteral("%1 cannot contain %2").arg(GetTypeName(), child.GetTypeName());
    return false;
}

// Family, size and weight are resolved separately, so each may come from a different ancestor. At
// each level an explicit weight beats the implied one, and a nearer level beats a farther one: a
// Run inside a Bold is bold even if the enclosing TextBlock sets FontWeight to normal.
QFont CMarkupElement::GetEffectiveFont() const
{
    std::optional<QString> family;
    std::optional<double> size;
    std::optional<int> weight;
    for (const CMarkupElement *e = this; e; e = e->m_pParent) {
        if (!family)
            family = e->m_fontFamily;
        if (!size)
            size = e->m_fontSize;
        if (!weight)
            weight = e->m_fontWeight ? e->m_fontWeight : e->ImpliedWeight();
    }
    QFont font;
    if (family)
        font.setFamilies({*family});
    // A family this machine lacks (the banner asks for Tahoma) should fall
    // back to a plain sans face; glyphs it lacks, such as Chinese, come from
    // Qt's font merging.
    font.setStyleHint(QFont::SansSerif);
    // Qt wants a whole pixel size above zero, so 10.5 becomes 11 and 0.3 is raised to 1.
    font.setPixelSize(qMax(1, qRound(size.value_or(kDefaultFontSize))));
    font.setWeight(QFont::Weight(weight.value_or(QFont::Normal)));
    return font;
}

QColor CMarkupElement::GetEffectiveForeground() const
{
    for (const CMarkupElement *e = this; e; e = e->m_pParent) {
        if (e->m_foreground)
            return *e->m_foreground;
        // Checked before moving up, so a link's blue wins over a Foreground set on the text block
        // around it, while a Foreground on the link itself wins over the blue.
        if (const auto implied = e->ImpliedForeground())
            return *implied;
    }
    return QColor(Qt::black);
}

bool CMarkupElement::IsUnderlined() const
{
    for (const CMarkupElement *e = this; e; e = e->m_pParent) {
        if (e->m_type == CMarkupType::Hyperlink)
            return true;
    }
    return false;
}
