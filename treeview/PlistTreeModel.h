#pragma once
// The list as a tree of rows, built lazily from the runtime's own reading of
// the text: a row exists only once the view asks for it, so a list of
// millions of values costs only the rows on the screen and their parents.
// Columns: key, type, value. Edits never change the model: each becomes one
// replacement of a range of the text, handed to whoever owns the text, and
// the model is built anew from the changed text.
#include "KestruneRef.h"

#include <QAbstractItemModel>
#include <QStringList>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CPlistTreeModel : public QAbstractItemModel {
public:
    enum Column { KeyColumn, TypeColumn, ValueColumn, ColumnCount };

    // Replaces bytes start..end of the text with text; false when refused.
    using Replace = std::function<bool(int32_t start, int32_t end, const std::string &text)>;
    // Tells the user why an edit was refused (a resource string id and its argument).
    using Refuse = std::function<void(unsigned id, const QString &argument)>;

    CPlistTreeModel(Replace replace, Refuse refuse, QObject *parent = nullptr);
    ~CPlistTreeModel() override;

    // Shows list, read with ranges from the text that is now the editor's;
    // null shows nothing.
    void SetList(CKsRef list);
    bool HasList() const { return bool(m_list); }

    KsNodeRef NodeOf(const QModelIndex &index) const;
    // The byte range of the row's value element in the text.
    bool RangeOf(const QModelIndex &index, int32_t &start, int32_t &end) const;
    // The deepest row whose element holds byte offset; the top row when
    // the offset lies outside every value.
    QModelIndex IndexAtOffset(long offset);

    // A row's place as keys and indexes from the top, to find it again in
    // a rebuilt tree; and the row at such a path (invalid when gone).
    QStringList PathOf(const QModelIndex &index) const;
    QModelIndex IndexOfPath(const QStringList &path);

    // The text the value column shows, and a type's name.
    static QString ValueText(KsNodeRef node);
    static QString TypeName(int32_t type);

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &index) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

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

    Replace m_replace;
    Refuse m_refuse;
    CKsRef m_list;
    mutable Item m_top;  // above the list's top value, which is its one row
};
