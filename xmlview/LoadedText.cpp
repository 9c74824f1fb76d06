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

namespace {
// What the first edits of a loaded text may insert before the component
// regrows its buffers: a megabyte of text and of styles.
constexpr size_t kRoomForEdits = size_t(1) << 20;
} // namespace

CLoadedText::CLoadedText(QsciScintillaBase &loader, std::string_view text) : m_pLoader(&loader)
{
    // The loader reserves room for the whole text at once, and some more:
    // the component regrows its buffers (a copy of the whole text and its
    // styles) whenever an insertion would fill the room it has, which with
    // no room to spare would be the load itself or the first edit.
    auto *load = reinterpret_cast<ILoader *>(loader.SendScintilla(
        Sci::SCI_CREATELOADER, static_cast<unsigned long>(text.size() + kRoomForEdits), 0L));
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
