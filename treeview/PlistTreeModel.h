#pragma once
// The list as a tree of rows, built lazily from the runtime's own reading of
// the text: a row exists only once the view asks for it, so a list of
// millions of values costs only the rows on the screen and their parents.
// Columns: key, type, value. Edits never change the model: each becomes
// replacements of ranges of the text (one undo step), handed to whoever owns
// the text, and the model is built anew from the changed text. Rows are
// dragged to another place (a move of the value in the text) as their path.
#include "KestruneRef.h"
#include "TreeEdits.h"

#include <QAbstractItemModel>
#include <QStringList>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CPlistTreeModel : public QAbstractItemModel {
public:
    enum Column { KeyColumn, TypeColumn, ValueColumn, ColumnCount };

    // Makes a change in the text: its replacements, or the user told why it
    // is refused. False when nothing changed.
    using Apply = std::function<bool(const CTreeChange &change)>;
    // The text the list was read from, as it is now.
    using Text = std::function<std::string_view()>;

    // The node's type (KS_TYPE_*) under this role, for the editors.
    static constexpr int TypeRole = Qt::UserRole + 1;
    // The format of a dragged row: its path, its parts separated by U+001F.
    static QString RowMimeType();

    CPlistTreeModel(Apply apply, Text text, QObject *parent = nullptr);
    ~CPlistTreeModel() override;

    // Shows list, read with ranges from the text that is now the editor's;
    // null shows nothing.
    void SetList(std::shared_ptr<KsObject> list);
    bool HasList() const { return bool(m_list); }
    // Whether the list is still the reading of the text: once the text has
    // changed, the rows still show the list but its ranges mean nothing, so
    // no row can be edited, dragged or dropped on and no range is given.
    void SetInStep(bool inStep) { m_inStep = inStep; }
    bool IsInStep() const { return m_inStep; }

    // What a comparison marks on a row: its colour, icon and tip under
    // those roles (nothing for a row it does not mark).
    using Marks = std::function<QVariant(const QModelIndex &index, int role)>;
    void SetMarks(Marks marks);

    KsPropertyListRef List() const { return m_list.get(); }
    // The list, for work on another thread that must keep its nodes alive.
    std::shared_ptr<KsObject> SharedList() const { return m_list; }
    KsNodeRef NodeOf(const QModelIndex &index) const;
    // The row as the structural edits name it.
    CTreePlace PlaceOf(const QModelIndex &index) const;
    // The edits on the list and the text it was read from.
    CTreeEdits Edits() const;
    // The byte range of the row's value element in the text.
    bool RangeOf(const QModelIndex &index, int32_t &start, int32_t &end) const;
    // The deepest row whose element holds byte offset; the top row when
    // the offset lies outside every value.
    QModelIndex IndexAtOffset(long offset);

    // A row's place as keys and indexes from the top, to find it again in
    // a rebuilt tree; and the row at such a path (invalid when gone).
    QStringList PathOf(const QModelIndex &index) const;
    QModelIndex IndexOfPath(const QStringList &path);

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &index) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

    Qt::DropActions supportedDropActions() const override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    bool canDropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                         const QModelIndex &parent) const override;
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                      const QModelIndex &parent) override;

private:
    struct Item {
        KsNodeRef node = nullptr;
        Item *parent = nullptr;
        int row = 0;
        std::vector<std::unique_ptr<Item>> children;  // sized when first asked
    };

    Item *itemOf(const QModelIndex &index) const;
    Item *child(Item *parent, int row) const;
    QString keyOf(const Item *item) const;
    bool editValue(Item *item, const QVariant &value);
    bool renameKey(Item *item, const QString &key);

    QModelIndex draggedRow(const QMimeData *data) const;

    Apply m_apply;
    Text m_text;
    Marks m_marks;
    std::shared_ptr<KsObject> m_list;
    bool m_inStep = false;
    mutable Item m_top;  // above the list's top value, which is its one row
};
