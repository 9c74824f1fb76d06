#pragma once
// The skin engine: a skin gives the whole user interface one palette and
// one style-sheet fragment, and switching it off gives the system's own
// look back exactly.
//
// A skin is a folder or a single file, whatever its name ends with, and
// holds one or more colour schemes. A scheme is INI-style text:
//
//     ; a comment ('#' works too)
//     [Palette]            colours for every state of a widget
//     Window = #dde6f2     a QPalette::ColorRole name, then any colour
//     Button = #cfdcee     Qt understands ("#rgb", "#rrggbb", "#aarrggbb",
//     Text = #1b2a3d       an SVG colour name)
//     [Disabled]           optional: colours of disabled widgets only
//     Text = #8a96a8
//     [Editor]             optional: the colours of the text editor
//     Background = #1e1f22 (the names are listed below)
//     Text = #dcdcdc
//     [StyleSheet]         optional, and last: every line after it, as is,
//     QToolBar { ... }     is a Qt style-sheet fragment
//
// [Palette] must give Window. Roles a scheme leaves out are derived from
// Button (Window when Button is missing too); the disabled text colours
// are the normal ones half faded into their background unless [Disabled]
// gives them.
//
// A folder skin holds one scheme per file; the scheme's name is the file's
// name. A single-file skin holds its schemes one after the other, each
// under a line that names it in double brackets; the first is the default:
//
//     [[NormalBlue.ini]]
//     [Palette]
//     ...
//     [[NormalAqua.ini]]
//     ...
//
// Names are matched exactly, case included.
//
// [Editor] gives the editor's look under the skin. When a scheme has it,
// Background and Text are required; every other name falls back:
// UnknownTag and TagEnd to Tag, UnknownAttribute to Attribute,
// SingleString and Value to String, every other kind of markup to Text;
// Margin to Background, MarginText to Text, FoldMargin to Margin,
// FoldMarker and IndentGuide to MarginText, Caret and BraceText to Text,
// Brace to Background, Selection to a mix of Text and Background. The
// caret's line is marked only when CaretLine is given. A scheme without
// [Editor] leaves the editor in the system's look.
#include <QColor>
#include <QPalette>
#include <QString>
#include <map>
#include <optional>

// The names [Editor] knows.
inline constexpr const char *kEditorColourNames[] = {
    // the text area
    "Background", "Text", "Caret", "CaretLine", "Selection", "SelectionText", "Brace", "BraceText",
    "IndentGuide",
    // the margins beside it
    "Margin", "MarginText", "FoldMargin", "FoldMarker",
    // the kinds of markup
    "Tag", "UnknownTag", "TagEnd", "Attribute", "UnknownAttribute", "Number", "String", "SingleString",
    "Other", "Comment", "Entity", "XmlDeclaration", "CData", "Question", "Value", "Doctype",
};

struct CSkinScheme {
    QPalette palette;
    QString styleSheet;
    std::map<QString, QColor> editor;  // empty: the system's look
};

class CSkinManager {
public:
    // The application has one look, so it has one skin engine.
    static CSkinManager &Instance();

    // Makes the skin at path, with the named colour scheme, the look of the
    // whole user interface; an empty path switches skinning off. When a
    // scheme is named and path is a folder holding a file of that name, the
    // scheme is read from that file; otherwise path must be a single-file
    // skin, and an empty name takes its default scheme. False when the skin
    // cannot be read: skinning is then off.
    bool LoadSkin(const QString &path, const QString &scheme = {});

    // Reads a skin's scheme as LoadSkin would, without applying it; the
    // reason is in error when it cannot be read.
    static std::optional<CSkinScheme> ReadSkin(const QString &path, const QString &scheme, QString *error = nullptr);
    // One scheme's text.
    static std::optional<CSkinScheme> ParseScheme(const QString &text, QString *error = nullptr);

    // The scheme in use; null while skinning is off.
    const CSkinScheme *Current() const { return m_current ? &*m_current : nullptr; }

private:
    CSkinManager() = default;
    void apply(const CSkinScheme *scheme);

    bool m_bSkinned = false;
    std::optional<CSkinScheme> m_current;
    QString m_strOwnStyleSheet;  // what the application had before any skin
};
