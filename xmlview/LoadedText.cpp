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
// regrows its buffers: typing, a tree edit, a paste of a page or two.
constexpr size_t kRoomForEdits = size_t(64) << 10;
} // namespace

CLoadedText::CLoadedText(QsciScintillaBase &loader, size_t size)
{
    // The loader reserves room for the whole text at once, and some more:
    // the component regrows its buffers (a copy of the whole text and its
    // styles) whenever an insertion would fill the room it has, which with
    // no room to spare would be the load itself or the first edit.
    m_pLoad = reinterpret_cast<ILoader *>(
        loader.SendScintilla(Sci::SCI_CREATELOADER, static_cast<unsigned long>(size + kRoomForEdits), 0L));
    if (!m_pLoad)
        throw std::bad_alloc();
}

CLoadedText::~CLoadedText()
{
    // Not yet a document, the loader goes with its text.
    if (m_pLoad)
        m_pLoad->Release();
}

void CLoadedText::Add(std::string_view bytes)
{
    if (!m_pLoad || bytes.empty())
        return;
    if (m_pLoad->AddData(bytes.data(), std::ptrdiff_t(bytes.size())) != 0)
        throw std::bad_alloc();
}

void *CLoadedText::Take()
{
    if (!m_pLoad)
        return nullptr;
    // The loader is the document: converting it hands over its reference.
    void *document = m_pLoad->ConvertToDocument();
    m_pLoad = nullptr;
    return document;
}
