// The structure view's commands: they act on the selected row when the
// tree's page is in front (the frame routes commands to the active view),
// from the Edit menu, the tree's context menu and the keys. Each brings the
// tree in step with the text first (waiting for a reading on its way), so
// no command works on ranges of a text that is gone.
#include "StructureView.h"

#include "FrameWnd.h"
#include "KeyValueFilter.h"
#include "PlistTreeModel.h"
#include "ResourceManager.h"
#include "ScintillaWnd.h"
#include "resource.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QTreeView>

namespace {

void BuildMenu(QMenu *menu, const std::vector<CMenuEntry> &entries, CFrameWnd *frame)
{
    for (const CMenuEntry &entry : entries) {
        if (entry.separator)
            menu->addSeparator();
        else if (entry.popup)
            BuildMenu(menu->addMenu(entry.caption), entry.items, frame);
        else if (frame)
            menu->addAction(frame->CommandAction(entry.id));
    }
}

}  // namespace

QModelIndex CStructureView::current() const
{
    if (!m_pTree || !m_pModel || !m_pModel->HasList() || IsShowingError())
        return {};
    return sourceIndex(m_pTree->currentIndex()).siblingAtColumn(CPlistTreeModel::KeyColumn);
}

CTreePlace CStructureView::currentPlace() const
{
    return m_pModel->PlaceOf(current());
}

void CStructureView::apply(CTreeChange (CTreeEdits::*edit)(const CTreePlace &) const)
{
    Refresh();
    const QModelIndex at = current();
    if (at.isValid())
        Apply((m_pModel->Edits().*edit)(m_pModel->PlaceOf(at)));
}

void CStructureView::editCurrent()
{
    Refresh();
    const QModelIndex at = current();
    if (!at.isValid())
        return;
    // The value when it can be edited, else the key (a container's).
    QModelIndex cell = at.siblingAtColumn(CPlistTreeModel::ValueColumn);
    if (!(m_pModel->flags(cell) & Qt::ItemIsEditable))
        cell = at;
    if (m_pModel->flags(cell) & Qt::ItemIsEditable) {
        m_pTree->setCurrentIndex(viewIndex(cell));
        m_pTree->edit(viewIndex(cell));
    }
}

void CStructureView::copyCurrent()
{
    Refresh();
    const QModelIndex at = current();
    if (!at.isValid())
        return;
    // Plain text, key and value in it: another program, or the XML text,
    // takes it as it is.
    QApplication::clipboard()->setText(QString::fromUtf8(m_pModel->Edits().CopyText(m_pModel->PlaceOf(at))));
}

void CStructureView::pasteAfterCurrent()
{
    Refresh();
    const QModelIndex at = current();
    const QMimeData *data = QApplication::clipboard()->mimeData();
    if (!at.isValid() || !data || !data->hasText())
        return;
    Apply(m_pModel->Edits().Paste(m_pModel->PlaceOf(at), data->text().toUtf8()));
}

QMenu *CStructureView::CreateContextMenu(QWidget *parent)
{
    auto *menu = new QMenu(parent);
    CFrameWnd *frame = GetParentFrame();
    if (const CMenuEntry *resource = LoadResMenu(IDR_TREE_CONTEXT); resource && !resource->items.empty())
        BuildMenu(menu, resource->items.front().items, frame);
    // The actions show what the selected row allows now, not at the last idle time.
    if (frame)
        frame->OnIdleUpdateCmdUI();
    return menu;
}

bool CStructureView::eventFilter(QObject *watched, QEvent *event)
{
    // Enter edits the row. Only keys the tree itself has: an item editor
    // passes on the Enter that commits it, and that one must not open
    // another editor on top of the commit.
    if (watched == m_pTree && event->type() == QEvent::KeyPress && m_pTree->hasFocus()) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && key->modifiers() == Qt::NoModifier) {
            editCurrent();
            return true;
        }
        // The editor takes Ctrl+Y as its redo, with no shortcut of the
        // window's; in the tree it is the same redo of the same history.
        if (key->key() == Qt::Key_Y && key->modifiers() == Qt::ControlModifier) {
            if (CFrameWnd *frame = GetParentFrame())
                frame->SendCommand(ID_EDIT_REDO);
            return true;
        }
    }
    return CView::eventFilter(watched, event);
}

void CStructureView::registerCommands()
{
    const auto editorOf = [this] { return editor(); };
    // One undo history: the editor's, whichever page is in front.
    OnCommand(ID_EDIT_UNDO, [this, editorOf] {
        if (CScintillaWnd *e = editorOf(); e && e->CanUndo()) {
            e->Undo();
            rebuildSoon();
        }
    });
    OnUpdateCommand(ID_EDIT_UNDO, [editorOf](CCmdUI &ui) { CScintillaWnd *e = editorOf(); ui.Enable(e && e->CanUndo()); });
    OnCommand(ID_EDIT_REDO, [this, editorOf] {
        if (CScintillaWnd *e = editorOf(); e && e->CanRedo()) {
            e->Redo();
            rebuildSoon();
        }
    });
    OnUpdateCommand(ID_EDIT_REDO, [editorOf](CCmdUI &ui) { CScintillaWnd *e = editorOf(); ui.Enable(e && e->CanRedo()); });

    const auto whenRow = [this](CCmdUI &ui) { ui.Enable(current().isValid()); };
    // Rows that stand in a container: not the top value.
    const auto whenEntry = [this](CCmdUI &ui) { ui.Enable(current().isValid() && current().parent().isValid()); };
    const auto whenContainer = [this](CCmdUI &ui) {
        const int32_t type = g_ks.KsNodeGetType(m_pModel->NodeOf(current()));
        ui.Enable(type == KS_TYPE_ARRAY || type == KS_TYPE_DICTIONARY);
    };

    OnCommand(ID_EDIT_CLEAR, [this] { apply(&CTreeEdits::Delete); });
    OnUpdateCommand(ID_EDIT_CLEAR, whenEntry);
    OnCommand(ID_EDIT_COPY, [this] { copyCurrent(); });
    OnUpdateCommand(ID_EDIT_COPY, whenRow);
    OnCommand(ID_EDIT_CUT, [this] {
        copyCurrent();
        apply(&CTreeEdits::Delete);
    });
    OnUpdateCommand(ID_EDIT_CUT, whenEntry);
    OnCommand(ID_EDIT_PASTE, [this] { pasteAfterCurrent(); });
    OnUpdateCommand(ID_EDIT_PASTE, [this](CCmdUI &ui) {
        const QMimeData *data = QApplication::clipboard()->mimeData();
        ui.Enable(current().isValid() && data && data->hasText());
    });

    OnCommand(ID_TREE_ADD_CHILD, [this] { apply(&CTreeEdits::AddChild); });
    OnUpdateCommand(ID_TREE_ADD_CHILD, whenContainer);
    OnCommand(ID_TREE_ADD_SIBLING, [this] { apply(&CTreeEdits::AddSibling); });
    OnUpdateCommand(ID_TREE_ADD_SIBLING, whenEntry);
    OnCommand(ID_TREE_DUPLICATE, [this] { apply(&CTreeEdits::Duplicate); });
    OnUpdateCommand(ID_TREE_DUPLICATE, whenEntry);
    OnCommand(ID_TREE_MOVE_UP, [this] {
        Refresh();
        if (const QModelIndex at = current(); at.isValid())
            Apply(m_pModel->Edits().MoveBy(m_pModel->PlaceOf(at), -1));
    });
    OnUpdateCommand(ID_TREE_MOVE_UP, [this](CCmdUI &ui) {
        const QModelIndex at = current();
        ui.Enable(at.isValid() && at.parent().isValid() && at.row() > 0);
    });
    OnCommand(ID_TREE_MOVE_DOWN, [this] {
        Refresh();
        if (const QModelIndex at = current(); at.isValid())
            Apply(m_pModel->Edits().MoveBy(m_pModel->PlaceOf(at), 1));
    });
    OnUpdateCommand(ID_TREE_MOVE_DOWN, [this](CCmdUI &ui) {
        const QModelIndex at = current();
        ui.Enable(at.isValid() && at.parent().isValid() && at.row() + 1 < m_pModel->rowCount(at.parent()));
    });
    OnCommand(ID_TREE_SHOW_IN_XML, [this] { ShowInText(); });
    OnUpdateCommand(ID_TREE_SHOW_IN_XML, whenRow);
    OnCommand(ID_TREE_EDIT, [this] { editCurrent(); });
    OnUpdateCommand(ID_TREE_EDIT, whenRow);
    OnCommandRange(ID_TREE_TYPE_FIRST, ID_TREE_TYPE_LAST, [this](unsigned id) {
        Refresh();
        if (const QModelIndex at = current(); at.isValid())
            Apply(m_pModel->Edits().ChangeType(m_pModel->PlaceOf(at), int32_t(id - ID_TREE_TYPE_FIRST) + KS_TYPE_STRING));
    });
    OnUpdateCommandRange(ID_TREE_TYPE_FIRST, ID_TREE_TYPE_LAST, [this](CCmdUI &ui) {
        const QModelIndex at = current();
        ui.Enable(at.isValid());
        ui.SetRadio(at.isValid() && g_ks.KsNodeGetType(m_pModel->NodeOf(at)) ==
                                        int32_t(ui.m_nID - ID_TREE_TYPE_FIRST) + KS_TYPE_STRING);
    });
}
