/*
 * Reads XML token by token and builds the element tree in a single pass. A stack of open elements
 * mirrors the nesting: a start tag creates an element, applies its attributes, attaches it to the
 * top of the stack and pushes it, and an end tag pops it. Text goes to the element on top, if that
 * kind holds text. The root owns the whole tree while the stack has plain pointers into it, so an
 * early return on any error frees what was built.
 */
#include "MarkupParser.h"

#include "MarkupBorder.h"
#include "MarkupInlines.h"
#include "MarkupStackPanel.h"
#include "MarkupTextBlock.h"

#include <QXmlStreamReader>

#include <vector>

namespace {
// Run is not listed, so a Run tag is reported as an unknown element; runs come from character data
// alone.
std::unique_ptr<CMarkupElement> createElement(QStringView name)
{
    if (name == u"Border")
        return std::make_unique<CMarkupBorder>();
    if (name == u"StackPanel")
        return std::make_unique<CMarkupStackPanel>();
    if (name == u"TextBlock")
        return std::make_unique<CMarkupTextBlock>();
    if (name == u"Bold")
        return std::make_unique<CMarkupBold>();
    if (name == u"Hyperlink")
        return std::make_unique<CMarkupHyperlink>();
    return nullptr;
}

bool holdsText(const CMarkupElement &element)
{
    return element.GetType() == CMarkupType::TextBlock || dynamic_cast<const CMarkupSpan *>(&element);
}
}

std::unique_ptr<CMarkupUIElement> CMarkupParser::Parse(const QString &markup)
{
    m_strError.clear();
    QXmlStreamReader xml(markup);
    // Attribute names such as "TextBlock.FontFamily" are taken as written;
    // the markup has no namespaces.
    xml.setNamespaceProcessing(false);

    std::unique_ptr<CMarkupUIElement> root;
    std::vector<CMarkupElement *> open;
    QString error;
    // Takes the position from the reader at the moment of the call, so it has to run before
    // another token is read. The returned nullptr becomes Parse's empty result.
    auto fail = [&](const QString &why) {
        m_strError = QStringLiteral("line %1, column %2: %3")
                         .arg(xml.lineNumber()).arg(xml.columnNumber()).arg(why);
        return nullptr;
    };

    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement: {
            std::unique_ptr<CMarkupElement> element = createElement(xml.qualifiedName());
            if (!element)
                return fail(QStringLiteral("unknown element %1").arg(xml.qualifiedName()));
            for (const QXmlStreamAttribute &attribute : xml.attributes()) {
                if (!element->SetAttribute(attribute.qualifiedName().toString(), attribute.value().toString(), &error))
                    return fail(error);
            }
            // Taken before the move below empties the unique_ptr, because the stack still needs
            // the address.
            CMarkupElement *raw = element.get();
            if (open.empty()) {
                auto *top = dynamic_cast<CMarkupUIElement *>(raw);
                if (!top)
                    return fail(QStringLiteral("%1 cannot be the outermost element").arg(raw->GetTypeName()));
                // Ownership passes from the base pointer to root, which has the derived type. The
                // cast was checked first, so a Bold as outermost element is still freed by
                // element.
                element.release();
                root.reset(top);
            } else if (!open.back()->AddChild(std::move(element), &error)) {
                return fail(error);
            }
            // The element is already attached when its own children arrive, so checks that climb
            // the parents, such as the one against nested links, see the full chain.
            open.push_back(raw);
            break;
        }
        case QXmlStreamReader::EndElement:
            open.pop_back();
            break;
        case QXmlStreamReader::Characters: {
            if (open.empty())
                break; // white space around the outermost element
            CMarkupElement *parent = open.back();
            if (!holdsText(*parent)) {
                // Layout between boxes is the markup's, not the white space's.
                if (xml.isWhitespace())
                    break;
                return fail(QStringLiteral("%1 cannot contain text").arg(parent->GetTypeName()));
            }
            // The reader may hand one stretch of text over in pieces.
            const int last = parent->GetChildCount() - 1;
            // With no children yet, last is -1 and GetChild returns null, so a new run is made.
            // Text joins a run only when that run is the last child: "a&amp;b" gives one run
            // "a&b", while "a<Bold>b</Bold>c" gives a run, a Bold and another run.
            if (auto *run = dynamic_cast<CMarkupRun *>(parent->GetChild(last))) {
                run->AppendText(xml.text().toString());
            } else if (!parent->AddChild(std::make_unique<CMarkupRun>(xml.text().toString()), &error)) {
                return fail(error);
            }
            break;
        }
        case QXmlStreamReader::DTD:
            return fail(QStringLiteral("document type declarations are not allowed"));
        case QXmlStreamReader::EntityReference:
            return fail(QStringLiteral("unknown entity &%1;").arg(xml.name()));
        default:
            break; // the declaration, comments and processing instructions
        }
    }
    // The reader also counts as at its end after a syntax error, so leaving the loop does not yet
    // mean the markup was well formed.
    if (xml.hasError())
        return fail(xml.errorString());
    if (!root)
        return fail(QStringLiteral("no element"));
    return root;
}
