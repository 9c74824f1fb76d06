/*
 * Turns a skin's named colours into setter calls on the editor, and keeps the user's own text
 * colours as text in the settings. ApplyEditorScheme first lays down one of two base looks, the
 * system's or the skin's, then sets the chosen colours over it. Both base looks set the same
 * styles, markers, caret, selection and margins, so changing from one to the other leaves none of
 * the former base colours behind. Colours travel to the editor with red in the lowest byte, but
 * stand in the settings as RRGGBB, so reading and writing each convert.
 */
#include "EditorScheme.h"

#include "Profile.h"
#include "ScintillaWnd.h"

#include <Qsci/qsciscintillabase.h>

#include <QStringList>

namespace {

using Sci = QsciScintillaBase;

// The XML lexer's styles, in the component's numbering.
enum : int {
    // Numbers 14 to 16 have no name here; the loops from 0 to kLexerLast still colour them.
    kDefault = 0, kTag = 1, kTagUnknown = 2, kAttribute = 3, kAttributeUnknown = 4, kNumber = 5,
    kDoubleString = 6, kSingleString = 7, kOther = 8, kComment = 9, kEntity = 10, kTagEnd = 11,
    kXmlStart = 12, kXmlEnd = 13, kCData = 17, kQuestion = 18, kValue = 19, kXcComment = 20,
    kSgmlFirst = 21, kSgmlLast = 31, kLexerLast = 31,
};
constexpr int kBookmarkMarker = 0;
// Scintilla's own markers for the fold margin, which stand at the top of its marker range, clear
// of the bookmark's 0.
constexpr int kFoldMarkers[] = {Sci::SC_MARKNUM_FOLDEREND, Sci::SC_MARKNUM_FOLDEROPENMID,
                                Sci::SC_MARKNUM_FOLDERMIDTAIL, Sci::SC_MARKNUM_FOLDERTAIL,
                                Sci::SC_MARKNUM_FOLDERSUB, Sci::SC_MARKNUM_FOLDER, Sci::SC_MARKNUM_FOLDEROPEN};

const QString kSection = QStringLiteral("StyleColours");

// Packs red lowest and blue highest: red 0x12, green 0x34, blue 0x56 gives 0x563412. An invalid
// QColor has zero components and so gives black.
quint32 colourRef(const QColor &c)
{
    return quint32(c.red()) | quint32(c.green()) << 8 | quint32(c.blue()) << 16;
}

// Weighs b twice as much as a, so the order of the arguments matters: 0 and 255 give (0 + 510) / 3
// = 170.
QColor mixed(const QColor &a, const QColor &b)
{
    return QColor((a.red() + 2 * b.red()) / 3, (a.green() + 2 * b.green()) / 3, (a.blue() + 2 * b.blue()) / 3);
}

// The system's look: the component's own defaults with the XML colours of
// the editor's set-up, so that switching a skin off looks as a first start
// without skins did.
void applySystemLook(CScintillaWnd &editor)
{
    // The literals below are in the editor's order too, blue first: 0xFF0000 is pure blue and
    // 0x0014C8 is a red.
    constexpr quint32 white = 0xFFFFFF, black = 0x000000;
    // Every lexer style is reset first, since the table below names only some; without this,
    // attributes, for one, would keep the last skin's colour.
    for (int style = 0; style <= kLexerLast; ++style) {
        editor.SetStyleBack(style, white);
        editor.SetStyleFore(style, black);
    }
    const std::pair<int, quint32> xml[] = {
        {kTag, 0xFF0000}, {kTagUnknown, 0x004000}, {kNumber, 0xFF0000}, {kDoubleString, 0x0014C8},
        {kComment, 0xFF0000}, {kEntity, 0x4000FF},
    };
    for (const auto &[style, colour] : xml)
        editor.SetStyleFore(style, colour);
    for (int style : {int(Sci::STYLE_DEFAULT), int(Sci::STYLE_BRACEBAD), int(Sci::STYLE_CONTROLCHAR),
                      int(Sci::STYLE_INDENTGUIDE)}) {
        editor.SetStyleFore(style, black);
        editor.SetStyleBack(style, white);
    }
    editor.SetStyleFore(Sci::STYLE_LINENUMBER, black);
    editor.SetStyleBack(Sci::STYLE_LINENUMBER, 0xE0E0E0);
    editor.SetStyleFore(Sci::STYLE_BRACELIGHT, black);
    editor.SetStyleBack(Sci::STYLE_BRACELIGHT, 0x00FF00);
    editor.SetCaretColours(black, false, 0x00FFFF);
    editor.SetSelectionColours(false, 0x0000FF, 0xC0C0C0);
    editor.SetFoldMarginColours(false, 0, 0);
    for (int marker : kFoldMarkers)
        editor.SetMarkerColours(marker, black, white);
    editor.SetMarkerColours(kBookmarkMarker, black, white);
}

// Looks up a skin's colours by name, with fallbacks. It holds a reference, so the map must outlive
// it.
class Scheme {
public:
    explicit Scheme(const std::map<QString, QColor> &colours) : m_colours(colours) {}

    bool has(const char *name) const { return m_colours.count(QLatin1String(name)) != 0; }
    // The colour of name, or of the first fallback the scheme gives.
    QColor get(std::initializer_list<const char *> names) const
    {
        for (const char *name : names)
            if (auto it = m_colours.find(QLatin1String(name)); it != m_colours.end())
                return it->second;
        // No name was found: the invalid colour becomes black in ref().
        return {};
    }
    quint32 ref(std::initializer_list<const char *> names) const { return colourRef(get(names)); }

private:
    const std::map<QString, QColor> &m_colours;
};

// Names run from the particular to the general. With only Tag, Text and Background given, unknown
// tags and tag ends take Tag's colour, while attributes and comments take Text's.
void applySkin(CScintillaWnd &editor, const Scheme &s)
{
    const quint32 back = s.ref({"Background"});
    const quint32 text = s.ref({"Text"});
    for (int style = 0; style <= kLexerLast; ++style) {
        editor.SetStyleBack(style, back);
        editor.SetStyleFore(style, text);
    }
    const std::pair<int, quint32> kinds[] = {
        {kTag, s.ref({"Tag", "Text"})},
        {kTagUnknown, s.ref({"UnknownTag", "Tag", "Text"})},
        {kTagEnd, s.ref({"TagEnd", "Tag", "Text"})},
        {kAttribute, s.ref({"Attribute", "Text"})},
        {kAttributeUnknown, s.ref({"UnknownAttribute", "Attribute", "Text"})},
        {kNumber, s.ref({"Number", "Text"})},
        {kDoubleString, s.ref({"String", "Text"})},
        {kSingleString, s.ref({"SingleString", "String", "Text"})},
        {kValue, s.ref({"Value", "String", "Text"})},
        {kOther, s.ref({"Other", "Text"})},
        {kComment, s.ref({"Comment", "Text"})},
        {kXcComment, s.ref({"Comment", "Text"})},
        {kEntity, s.ref({"Entity", "Text"})},
        {kXmlStart, s.ref({"XmlDeclaration", "Text"})},
        {kXmlEnd, s.ref({"XmlDeclaration", "Text"})},
        {kCData, s.ref({"CData", "Text"})},
        {kQuestion, s.ref({"Question", "Text"})},
    };
    for (const auto &[style, colour] : kinds)
        editor.SetStyleFore(style, colour);
    // All the SGML styles share one colour, which replaces the plain text colour set by the first
    // loop.
    for (int style = kSgmlFirst; style <= kSgmlLast; ++style)
        editor.SetStyleFore(style, s.ref({"Doctype", "Text"}));

    // The indent guide is not in this list, unlike in the system's look, because it has a text
    // colour of its own below.
    for (int style : {int(Sci::STYLE_DEFAULT), int(Sci::STYLE_BRACEBAD), int(Sci::STYLE_CONTROLCHAR)}) {
        editor.SetStyleFore(style, text);
        editor.SetStyleBack(style, back);
    }
    const quint32 margin = s.ref({"Margin", "Background"});
    const quint32 marginText = s.ref({"MarginText", "Text"});
    editor.SetStyleFore(Sci::STYLE_LINENUMBER, marginText);
    editor.SetStyleBack(Sci::STYLE_LINENUMBER, margin);
    editor.SetStyleFore(Sci::STYLE_INDENTGUIDE, s.ref({"IndentGuide", "MarginText", "Text"}));
    editor.SetStyleBack(Sci::STYLE_INDENTGUIDE, back);
    editor.SetStyleFore(Sci::STYLE_BRACELIGHT, s.ref({"BraceText", "Text"}));
    editor.SetStyleBack(Sci::STYLE_BRACELIGHT, s.ref({"Brace", "Background"}));
    editor.SetCaretColours(s.ref({"Caret", "Text"}), s.has("CaretLine"), s.ref({"CaretLine", "Background"}));
    // Without a Selection colour, one is mixed at two thirds background: black text on white gives
    // a grey of 170 in each component.
    const QColor selection = s.has("Selection") ? s.get({"Selection"}) : mixed(s.get({"Text"}), s.get({"Background"}));
    editor.SetSelectionColours(s.has("SelectionText"), s.ref({"SelectionText", "Text"}), colourRef(selection));
    const quint32 fold = s.ref({"FoldMargin", "Margin", "Background"});
    editor.SetFoldMarginColours(true, fold, fold);
    const quint32 marker = s.ref({"FoldMarker", "MarginText", "Text"});
    for (int m : kFoldMarkers)
        editor.SetMarkerColours(m, fold, marker);
    editor.SetMarkerColours(kBookmarkMarker, marker, colourRef(selection));
}

} // namespace

void ApplyEditorScheme(CScintillaWnd &editor, const std::map<QString, QColor> &skinColours,
                       const StyleColours &chosen)
{
    if (skinColours.empty())
        applySystemLook(editor);
    else
        applySkin(editor, Scheme(skinColours));
    // Must come after the base look, which would otherwise overwrite these. Only the text colour
    // changes; the background stays the scheme's.
    for (const auto &[style, colour] : chosen)
        editor.SetStyleFore(style, colour);
}

// "1=FF0000, 9=008000" gives style 1 the value 0x0000FF and style 9 the value 0x008000. If a style
// occurs twice, the later pair wins. An empty text gives an empty map.
StyleColours ReadStyleColours(const CProfile &profile, int skin)
{
    // "style=RRGGBB" pairs joined by commas. A damaged value loses only what
    // cannot be read; a style is one byte, so there are at most 256 of them
    // however long the text.
    StyleColours colours;
    const QString text = profile.GetString(kSection, QStringLiteral("Skin%1").arg(skin));
    for (QStringView part : QStringView(text).split(QLatin1Char(','))) {
        const qsizetype eq = part.indexOf(QLatin1Char('='));
        // Skips a part with no equals sign (-1) or with nothing before it (0).
        if (eq <= 0)
            continue;
        bool styleOk = false, colourOk = false;
        const int style = part.left(eq).trimmed().toInt(&styleOk);
        const QStringView hex = part.mid(eq + 1).trimmed();
        const uint rgb = hex.toUInt(&colourOk, 16);
        // The length is checked as well because a short value still parses: "F00" would be read as
        // 0x000F00, a green instead of a red.
        if (!styleOk || !colourOk || style < 0 || style > 255 || hex.size() != 6)
            continue;
        colours[style] = colourRef(QColor::fromRgb(rgb));
    }
    return colours;
}

// Replaces the skin's whole entry, in ascending order of style, so the caller must pass all its
// colours and not just the changed one.
void WriteStyleColours(CProfile &profile, int skin, const StyleColours &colours)
{
    QStringList parts;
    for (const auto &[style, ref] : colours) {
        // Undoes colourRef byte by byte. The name comes as "#rrggbb", so its first character is
        // dropped: style 1 with 0x0000FF is written as "1=FF0000".
        const QColor c(int(ref & 0xFF), int(ref >> 8 & 0xFF), int(ref >> 16 & 0xFF));
        parts << QStringLiteral("%1=%2").arg(style).arg(c.name().mid(1).toUpper());
    }
    profile.WriteString(kSection, QStringLiteral("Skin%1").arg(skin), parts.join(QLatin1Char(',')));
}
