#pragma once
// The base of every element of a markup tree: its kind, the attributes as
// written, its children and the text properties (font, colour) it sets for
// the text inside it. Layout and drawing live in CMarkupUIElement.
#include <QColor>
#include <QFont>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

enum class CMarkupType { Border, StackPanel, TextBlock, Run, Bold, Hyperlink };

class CMarkupElement {
public:
    explicit CMarkupElement(CMarkupType type);
    virtual ~CMarkupElement();
    CMarkupElement(const CMarkupElement &) = delete;
    CMarkupElement &operator=(const CMarkupElement &) = delete;

    CMarkupType GetType() const { return m_type; }
    // The element name as written in markup ("Border", "Hyperlink", ...).
    QString GetTypeName() const;
    // Unique over the life of the program, so input state can remember an
    // element without keeping a pointer into a tree that may be replaced.
    std::uint64_t GetSerial() const { return m_nSerial; }

    CMarkupElement *GetParent() const { return m_pParent; }
    int GetChildCount() const { return int(m_children.size()); }
    CMarkupElement *GetChild(int index) const;

    // The attribute's value exactly as written; nullopt when not given.
    std::optional<QString> GetAttribute(const QString &name) const;
    const std::vector<std::pair<QString, QString>> &GetAttributes() const { return m_attributes; }
    // The Tag attribute, empty when not given.
    QString GetTag() const { return GetAttribute(QStringLiteral("Tag")).value_or(QString()); }

    // Applies one attribute. False (with the reason in error) when this kind
    // of element does not know the name or the value is malformed.
    bool SetAttribute(const QString &name, const QString &value, QString *error);
    // Adopts a parsed child. False (with the reason) when this kind of
    // element cannot contain it.
    bool AddChild(std::unique_ptr<CMarkupElement> child, QString *error);

    // The effective text properties here: own value, else the nearest
    // ancestor's, else the element kind's default.
    QFont GetEffectiveFont() const;
    QColor GetEffectiveForeground() const;
    bool IsUnderlined() const;

    // Default text size in pixels when nothing in the tree sets one.
    static constexpr double kDefaultFontSize = 12.0;

protected:
    // Subclasses accept their own attributes; the base knows the text
    // properties each subclass allows through AcceptsTextProperties.
    virtual bool ApplyAttribute(const QString &name, const QString &value, QString *error);
    virtual bool AcceptsChild(const CMarkupElement &child, QString *error) const;
    // Whether FontFamily, FontSize, FontWeight and Foreground may be set
    // directly (text elements) or only in their attached "TextBlock." form.
    virtual bool AcceptsTextProperties() const { return false; }
    // Text properties an element kind implies (bold for Bold, blue for a
    // link) when it does not set them itself.
    virtual std::optional<int> ImpliedWeight() const { return std::nullopt; }
    virtual std::optional<QColor> ImpliedForeground() const { return std::nullopt; }

private:
    bool ApplyTextProperty(const QString &property, const QString &value, QString *error);

    CMarkupType m_type;
    std::uint64_t m_nSerial;
    CMarkupElement *m_pParent = nullptr;
    std::vector<std::unique_ptr<CMarkupElement>> m_children;
    std::vector<std::pair<QString, QString>> m_attributes;

    std::optional<QString> m_fontFamily;
    std::optional<double> m_fontSize;
    std::optional<int> m_fontWeight;
    std::optional<QColor> m_foreground;
};
