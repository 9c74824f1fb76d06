#pragma once
// Turns markup text into an element tree. The markup is XML: elements are
// Border, StackPanel, TextBlock, Bold and Hyperlink; text inside text
// blocks, bold spans and hyperlinks becomes runs, kept exactly as written
// with entities resolved. Anything else is an error rather than ignored:
// an unknown element or attribute, a malformed value, text or a child where
// the element cannot hold it, a document type declaration, bad XML. The
// outermost element must be one that takes part in layout. Element and
// attribute names match case exactly, as in XML; enumerated values
// (Orientation='horizontal') ignore case.
#include "MarkupUIElement.h"

#include <QString>

#include <memory>

class CMarkupParser {
public:
    // Null on any error; GetError then says what was wrong and where.
    std::unique_ptr<CMarkupUIElement> Parse(const QString &markup);
    QString GetError() const { return m_strError; }

private:
    QString m_strError;
};
