#pragma once
// The colours the component's XML lexer gives a text when it styles all of
// it: a second, hidden component with the same text and the editor's lexer
// properties, styled from the first byte to the last. A jump that styles
// only what it shows is right when the shown bytes' styles equal these.
#include <memory>

class QsciScintillaBase;

class CStyleReference {
public:
    // Copies editor's text as it is now; styling it all takes a while.
    explicit CStyleReference(const QsciScintillaBase &editor);
    ~CStyleReference();

    // How many bytes of the lines editor shows now have another style than
    // the same bytes here. The line ends are not shown and not compared.
    long DifferingShownBytes(const QsciScintillaBase &editor) const;

private:
    std::unique_ptr<QsciScintillaBase> m_pReference;
};
