/*
 * Puts a proxy between a file dialog and its file model. It answers requests for the text of the
 * size and date columns from the model's raw values, formatted with the default QLocale, and
 * passes the rest through.
 */
#include "FileDialogLocale.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLocale>

namespace {

// The columns of Qt's file model.
constexpr int kSizeColumn = 1;
constexpr int kDateColumn = 3;

class CLocaleFileModel : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex &index, int role) const override
    {
        const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
        if (role != Qt::DisplayRole || !files || (index.column() != kSizeColumn && index.column() != kDateColumn))
            return QIdentityProxyModel::data(index, role);
        // The file model's isDir, size and lastModified take its own indexes, not the proxy's.
        const QModelIndex source = mapToSource(index);
        // A folder has no size of its own to show.
        if (index.column() == kSizeColumn)
            return files->isDir(source) ? QString() : QLocale().formattedDataSize(files->size(source));
        return QLocale().toString(files->lastModified(source), QLocale::ShortFormat);
    }
};

} // namespace

void UseProgramLocale(QFileDialog &dialog)
{
    // The dialog, as parent, deletes the proxy.
    dialog.setProxyModel(new CLocaleFileModel(&dialog));
}
