#pragma once
// What the program asks the runtime about a text: whether it is a property
// list and, if not, what is wrong and where; the runtime's own layout of a
// list. Every call makes and releases runtime objects of its own, so a
// worker may run them while the window's thread calls the runtime too.
#include "KestruneRef.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <string_view>

struct CParsedText {
    CKsRef list;                  // null when the text was refused
    std::optional<QString> error; // the runtime's reason, when it gave one that can be shown
};

// The runtime reads the text as XML; it copies the bytes first.
CParsedText ParseListText(std::string_view text);

// Whether the runtime reads the text as a list it can write as XML, without
// building the list or copying the text where the runtime can check it so.
struct CTextVerdict {
    bool ok = false;
    std::optional<QString> error; // as CParsedText's
};
CTextVerdict CheckListText(std::string_view text);

// Where the runtime's message places an error: 1-based line, and 1-based
// column counted in characters, as the runtime counts them.
struct CTextPlace {
    long line = 0;
    long column = 0;
};
std::optional<CTextPlace> ErrorPlace(const QString &message);
// The message with the place it names replaced by at; as it was when it
// names none.
QString WithErrorPlace(const QString &message, const CTextPlace &at);

// The runtime's standard XML text of a list; null when it could not make it.
CKsRef StandardTextOf(const CKsRef &list);

// The standard text of a new list: an empty dictionary. Empty when the
// runtime could not make it.
QByteArray EmptyListText();

// Whether the text holds an XML comment, which neither the binary form nor
// the runtime's own layout keeps.
bool HasComments(std::string_view text);

// Whether the editor shows the bytes of an XML text as they are meant:
// well-formed UTF-8, the editor's encoding, and plain ASCII where the XML
// declaration names another encoding (ASCII reads the same in those).
bool IsShowableText(std::string_view text);

// Whether an old-style text holds a comment, // or /* */, which the runtime
// skips as it reads and so no save can keep.
bool HasOldStyleComments(std::string_view text);
