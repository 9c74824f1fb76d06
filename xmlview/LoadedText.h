#pragma once
// A text loaded into a document of the editing component away from the one
// an editor shows. The component's load of a large text (storing it and
// counting its lines) is most of an open; done aside, it can take the text
// piece by piece as a file is read and run while the runtime checks the
// same text on another thread, and the text shown stays until an editor
// takes the new one (CScintillaWnd::LoadXmlText).
#include <cstddef>
#include <string_view>

class QsciScintillaBase;

namespace component {
class ILoader;
}

class CLoadedText {
public:
    // A new document of the component for a text of size bytes, made by
    // loader: a widget that shows nothing, since asking a shown editor for
    // a loader resets that editor's folding. Throws std::bad_alloc.
    CLoadedText(QsciScintillaBase &loader, size_t size);
    // Releases the document unless an editor took it.
    ~CLoadedText();
    CLoadedText(const CLoadedText &) = delete;
    CLoadedText &operator=(const CLoadedText &) = delete;

    // The next bytes of the text. Throws std::bad_alloc.
    void Add(std::string_view bytes);

    // The component's document holding the bytes added, with the one
    // reference this object held: the taker releases it once its editor
    // holds a reference of its own.
    void *Take();

private:
    component::ILoader *m_pLoad = nullptr;  // until Take
};
