#pragma once
// Elements that flow inside a text block: plain text runs, bold spans and
// hyperlinks. They have no box of their own; the text block that holds
// them lays them out and knows where their text landed.
#include "MarkupElement.h"

#include <QList>
#include <QRectF>

class CMarkupTextBlock;

class CMarkupInline : public CMarkupElement {
public:
    using CMarkupElement::CMarkupElement;

    // The text block that lays this inline out (the outermost one when
    // text blocks are nested), or null when the inline is not in one.
    CMarkupTextBlock *GetTextBlock() const;
    // Where this inline's text was drawn at the last arrange, one
    // rectangle per line it spans.
    QList<QRectF> GetRects() const;

protected:
    bool AcceptsTextProperties() const override { return true; }
};

// Text as written in markup, entities resolved, white space kept.
class CMarkupRun : public CMarkupInline {
public:
    explicit CMarkupRun(const QString &text = QString()) : CMarkupInline(CMarkupType::Run), m_strText(text) {}

    QString GetText() const { return m_strText; }
    void AppendText(const QString &text) { m_strText += text; }

private:
    QString m_strText;
};

// An inline that holds further inlines.
class CMarkupSpan : public CMarkupInline {
public:
    using CMarkupInline::CMarkupInline;

protected:
    bool AcceptsChild(const CMarkupElement &child, QString *error) const override;
};

class CMarkupBold : public CMarkupSpan {
public:
    CMarkupBold() : CMarkupSpan(CMarkupType::Bold) {}

protected:
    std::optional<int> ImpliedWeight() const override;
};

// Drawn blue and underlined; the markup context gives it the hand cursor,
// its tooltip and the click event.
class CMarkupHyperlink : public CMarkupSpan {
public:
    CMarkupHyperlink() : CMarkupSpan(CMarkupType::Hyperlink) {}

    // Empty when not given.
    QString GetToolTip() const { return GetAttribute(QStringLiteral("ToolTip")).value_or(QString()); }

protected:
    bool ApplyAttribute(const QString &name, const QString &value, QString *error) override;
    std::optional<QColor> ImpliedForeground() const override;
};
