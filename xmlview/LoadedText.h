#pragma once
// A text loaded into a document of the editing component away from the one
// an editor shows. The component's load of a large text (storing it and
// counting its lines) is most of an open; done aside, it can run while the
// runtime checks the same text on another thread, and the text shown stays
// until an editor takes the new one (CScintillaWnd::LoadXmlText).
#include <QPointer>

#include <string_view>

class QsciScintillaBase;

class CLoadedText {
public:
    // Loads text into a new document of the component, made by loader: a
    // widget that shows nothing, since asking a shown editor for a loader
    // resets that editor's folding. Throws std::bad_alloc.
    CLoadedText(QsciScintillaBase &loader, std::string_view text);
    // Releases the document unless an editor took it.
    ~CLoadedText();
    CLoadedText(const CLoadedText &) = delete;
    CLoadedText &operator=(const CLoadedText &) = delete;

    // The component's document, with the one reference this object held:
    // the taker releases it once its editor holds a reference of its own.
    void *Take();

private:
    QPointer<QsciScintillaBase> m_pLoader;
    void *m_pDocument = nullptr;
};
