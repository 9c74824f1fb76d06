#include "LoadedText.h"

#include <Qsci/qsciscintillabase.h>

#include <cstddef>
#include <new>

using Sci = QsciScintillaBase;

// The component's interface for loading a document, as its documentation
// gives it; the component's installed headers do not declare it. Not in an
// unnamed namespace: the compiler would then know every class derived from
// it, none, and turn each call into a call of a pure function.
namespace component {
class ILoader {
public:
    virtual int Release() = 0;
    // A status code: 0, or SC_STATUS_BADALLOC when memory ran out.
    virtual int AddData(const char *data, std::ptrdiff_t length) = 0;
    virtual void *ConvertToDocument() = 0;

protected:
    ~ILoader() = default;
};
} // namespace component

using component::ILoader;

CLoadedText::CLoadedText(QsciScintillaBase &loader, std::string_view text) : m_pLoader(&loader)
{
    // The loader reserves room for the whole text at once; one byte more,
    // since the component grows its buffer, to twice the text, whenever an
    // insertion would fill the room it has.
    auto *load = reinterpret_cast<ILoader *>(
        loader.SendScintilla(Sci::SCI_CREATELOADER, static_cast<unsigned long>(text.size()) + 1, 0L));
    if (!load)
        throw std::bad_alloc();
    const int status = load->AddData(text.data(), std::ptrdiff_t(text.size()));
    if (status != 0) {
        load->Release();
        throw std::bad_alloc();
    }
    m_pDocument = load->ConvertToDocument();
}

CLoadedText::~CLoadedText()
{
    if (m_pDocument && m_pLoader)
        m_pLoader->SendScintilla(Sci::SCI_RELEASEDOCUMENT, 0UL, m_pDocument);
}

void *CLoadedText::Take()
{
    void *document = m_pDocument;
    m_pDocument = nullptr;
    return document;
}
