#pragma once
// The tree's structural edits as edits of the text: each gives the
// replacements of byte ranges that make it (applied together, as one undo
// step), computed from the runtime's ranges of the list and the few bytes
// around them, so an edit costs the same in a list of ten values as in one
// of millions. What the list cannot take is refused with a message instead.
#include "KestruneRef.h"

#include <QStringList>

#include <string>
#include <string_view>
#include <vector>

// One replacement: bytes start..end of the text become text.
struct CTextEdit {
    int32_t start = 0;
    int32_t end = 0;
    std::string text;
};

// A row of the tree: its value, the container it stands in (null for the
// top value), its index there, and its path of keys and indexes.
struct CTreePlace {
    KsNodeRef parent = nullptr;
    int32_t row = 0;
    KsNodeRef node = nullptr;
    QStringList path;
};

// What an edit comes to: the replacements (none when there is nothing to
// change), the row to select once the text has been read again, or the
// message id and arguments of a refusal.
struct CTreeChange {
    std::vector<CTextEdit> edits;
    QStringList select;
    unsigned refusal = 0;
    QStringList arguments;
};

// Where a value's element (and a dictionary's key element at index) stands
// in text, which must be the text list was read from with ranges: the
// runtime finds ends and keys in it.
bool ValueRange(KsPropertyListRef list, std::string_view text, KsNodeRef node, int32_t *start, int32_t *end);
bool KeyRange(KsPropertyListRef list, std::string_view text, KsNodeRef dict, int32_t index, int32_t *start,
              int32_t *end);

// A value's text short enough for a message.
QString Abbreviated(const QString &text);

class CTreeEdits {
public:
    // list was read with ranges from text, which must still be the text.
    CTreeEdits(KsPropertyListRef list, std::string_view text);

    CTreeChange AddChild(const CTreePlace &container) const;
    CTreeChange AddSibling(const CTreePlace &place) const;
    CTreeChange Delete(const CTreePlace &place) const;
    CTreeChange Duplicate(const CTreePlace &place) const;
    // Moves the row to stand before row `row` of container (its count: at
    // the end), keeping its key in a dictionary; into an array it leaves
    // the key behind, into a dictionary from an array it gets a new one.
    CTreeChange Move(const CTreePlace &place, const CTreePlace &container, int32_t row) const;
    CTreeChange MoveBy(const CTreePlace &place, int delta) const;
    CTreeChange ChangeType(const CTreePlace &place, int32_t type) const;
    // The row as XML text of its own, for the clipboard: its value's
    // element, its lines indented from the left margin, after its key's
    // element and a line break when the row is a dictionary's entry.
    std::string CopyText(const CTreePlace &place) const;
    // Puts the value that xml holds (a value's element, a dictionary's
    // entry as CopyText gives it, or a whole list) after the row, or into
    // the top container. In a dictionary an entry keeps its key where it is
    // free there. The runtime reads xml first.
    CTreeChange Paste(const CTreePlace &place, const QByteArray &xml) const;

    // A value of another list (read with ranges from otherText) taken into
    // this one, laid out as this text is: in place of the row's value, or as
    // a new entry of container standing before row (key names it in a
    // dictionary).
    CTreeChange TakeValue(const CTreePlace &place, KsPropertyListRef other, std::string_view otherText,
                          KsNodeRef value) const;
    CTreeChange TakeEntry(const CTreePlace &container, int32_t row, const QString &key, KsPropertyListRef other,
                          std::string_view otherText, KsNodeRef value) const;

    // base when the dictionary has no such key, else "base 2", "base 3" ...
    QString UniqueKey(KsNodeRef dict, const QString &base) const;

private:
    struct Value {
        std::string text;              // the element
        std::vector<std::pair<int32_t, int32_t>> literal;  // its strings and keys, within text
        std::string indent;            // what its inner lines are indented by now
    };

    Value valueOf(KsPropertyListRef list, KsNodeRef node, std::string_view text) const;
    CTreeChange insert(const CTreePlace &container, int32_t row, const QString &key, const Value &value) const;
    int32_t entryStart(KsNodeRef parent, int32_t row) const;
    // The step by which the entries of container stand in from it (row: one
    // of them); the runtime's own where the text shows none.
    std::string levelUnit(KsNodeRef container, int32_t row, KsNodeRef outer, int32_t outerRow) const;
    bool hasKey(KsNodeRef dict, const QByteArray &key) const;
    static QStringList childPath(const QStringList &parentPath, KsNodeRef parent, int32_t row, const QString &key);
    static CTreeChange refused(unsigned id, QStringList arguments = {});

    KsPropertyListRef m_list;
    std::string_view m_text;
};
