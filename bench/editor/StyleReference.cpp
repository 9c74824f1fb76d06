/*
 * Builds a second Scintilla component from an editor's code page, lexer properties and text, then
 * counts where the editor's styles on screen depart from it. The constructor does the copying and
 * the full styling once; each count afterwards only reads styles from both components at the same
 * byte positions. The editor's text must therefore stay as it was at construction, since even one
 * inserted byte would shift everything after it.
 */
#include "StyleReference.h"

#include <Qsci/qsciscintillabase.h>

#include <QByteArray>
#include <QList>

namespace {

using Sci = QsciScintillaBase;

QByteArray property(const Sci &editor, const QByteArray &name)
{
    // Asked with a null buffer, Scintilla returns only the length; the second call fills the
    // buffer, whose extra byte takes the terminating NUL that truncate then drops.
    const long length = editor.SendScintilla(Sci::SCI_GETPROPERTY, name.constData(), static_cast<const char *>(nullptr));
    QByteArray value(int(length) + 1, '\0');
    editor.SendScintilla(Sci::SCI_GETPROPERTY, name.constData(), value.constData());
    value.truncate(int(length));
    return value;
}

} // namespace

CStyleReference::CStyleReference(const QsciScintillaBase &editor) : m_pReference(std::make_unique<Sci>())
{
    Sci &reference = *m_pReference;
    // Nothing listens here, and the copy is never undone.
    reference.SendScintilla(Sci::SCI_SETMODEVENTMASK, 0UL);
    reference.SendScintilla(Sci::SCI_SETUNDOCOLLECTION, 0UL);
    reference.SendScintilla(Sci::SCI_SETCODEPAGE, static_cast<unsigned long>(editor.SendScintilla(Sci::SCI_GETCODEPAGE)));
    reference.SendScintilla(Sci::SCI_SETLEXER, static_cast<unsigned long>(Sci::SCLEX_XML));

    // The lexer's own properties, with the values the editor was given
    // (whichever lexer the editor itself uses): the same settings, the
    // same colours.
    const long namesLength = reference.SendScintilla(Sci::SCI_PROPERTYNAMES, 0UL, static_cast<void *>(nullptr));
    // The names come from the lexer set just above, so that call has to come first. They arrive as
    // one string separated by newlines.
    QByteArray names(int(namesLength) + 1, '\0');
    reference.SendScintilla(Sci::SCI_PROPERTYNAMES, 0UL, static_cast<void *>(names.data()));
    names.truncate(int(namesLength));
    for (const QByteArray &name : names.split('\n')) {
        if (name.isEmpty())
            continue;
        // A property without a value in the editor is skipped and keeps the lexer's default here.
        const QByteArray value = property(editor, name);
        if (!value.isEmpty())
            reference.SendScintilla(Sci::SCI_SETPROPERTY, name.constData(), value.constData());
    }

    const auto *text = static_cast<const char *>(editor.SendScintillaPtrResult(Sci::SCI_GETCHARACTERPOINTER));
    const long length = editor.SendScintilla(Sci::SCI_GETLENGTH);
    // The length is passed along, so a NUL byte in the text does not end the copy early.
    reference.SendScintilla(Sci::SCI_ADDTEXT, static_cast<unsigned long>(length), text);
    // An end of -1 means the end of the text. Without this call the bytes would keep style 0, as
    // this component is never painted.
    reference.SendScintilla(Sci::SCI_COLOURISE, 0UL, -1L);
}

CStyleReference::~CStyleReference() = default;

long CStyleReference::DifferingShownBytes(const QsciScintillaBase &editor) const
{
    const long lines = editor.SendScintilla(Sci::SCI_GETLINECOUNT);
    const long firstShown = editor.SendScintilla(Sci::SCI_GETFIRSTVISIBLELINE);
    // One more than the whole lines on screen: the last one may show in part.
    const long shown = editor.SendScintilla(Sci::SCI_LINESONSCREEN) + 1;
    long differing = 0;
    for (long visible = firstShown; visible < firstShown + shown; ++visible) {
        const long line = editor.SendScintilla(Sci::SCI_DOCLINEFROMVISIBLE, static_cast<unsigned long>(visible));
        if (line >= lines)
            break;
        const long start = editor.SendScintilla(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
        const long end = editor.SendScintilla(Sci::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line));
        for (long position = start; position < end; ++position) {
            const auto at = static_cast<unsigned long>(position);
            if (editor.SendScintilla(Sci::SCI_GETSTYLEAT, at) != m_pReference->SendScintilla(Sci::SCI_GETSTYLEAT, at))
                ++differing;
        }
    }
    return differing;
}
