// The structure view's commands: they act on the selected row when the
// tree's page is in front (the frame routes commands to the active view),
// from the Edit menu, the tree's context menu and the keys. Each works on
// the tree in step with the text, so none uses ranges of a text that is
// gone: one given while the reading after an edit is still on its way
// waits in a queue for it, in its order, and the window goes on meanwhile.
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
#include <QScopedValueRollback>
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

void CStructureView::whenInStep(std::function<void()> command, bool needsTree)
{
    // Given by a command taking its turn (a key it handed on): part of that
    // turn, before the commands queued after it.
    if (m_inCommand) {
        if (!needsTree || upToDate())
            command();
        else
            m_pending.push_front({needsTree, std::move(command)});
        return;
    }
    m_pending.push_back({needsTree, std::move(command)});
    // Nothing of this text shown yet: read here, as for a first showing.
    if (!m_built) {
        Refresh();
        return;
    }
    runPending();
}

bool CStructureView::OnCmdMsg(unsigned id, CCmdUI *pUpdate)
{
    // The tree's own commands queue behind those waiting; any other acts
    // on the text as the ones before it leave it, so they are done first.
    if (!pUpdate && !m_pending.empty() && !m_inCommand && !HandlesCommand(id))
        Refresh();
    return CView::OnCmdMsg(id, pUpdate);
}

void CStructureView::runPending()
{
    while (!m_pending.empty() && (!m_pending.front().needsTree || upToDate())) {
        CPendingCommand next = std::move(m_pending.front());
        m_pending.pop_front();
        const QScopedValueRollback inCommand(m_inCommand, true);
        next.run();
    }
    // The rest wait for the reading of the text as the last one left it.
    if (!m_pending.empty() && m_built)
        rebuildSoon();
    showPending();
}

void CStructureView::showPending()
{
    // Keys taken and not acted on yet: the tree says it is busy with them.
    if (!m_pTree)
        return;
    if (m_pending.empty())
        m_pTree->viewport()->unsetCursor();
    else
        m_pTree->viewport()->setCursor(Qt::BusyCursor);
}

void CStructureView::apply(CTreeChange (CTreeEdits::*edit)(const CTreePlace &) const)
{
    whenInStep([this, edit] {
        if (const QModelIndex at = current(); at.isValid())
            Apply((m_pModel->Edits().*edit)(m_pModel->PlaceOf(at)));
    });
}

void CStructureView::editCurrent()
{
    whenInStep([this] { editRow(); });
}

void CStructureView::editRow()
{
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
    whenInStep([this] {
        const QModelIndex at = current();
        if (!at.isValid())
            return;
        // Plain text, key and value in it: another program, or the XML text,
        // takes it as it is.
        QApplication::clipboard()->setText(QString::fromUtf8(m_pModel->Edits().CopyText(m_pModel->PlaceOf(at))));
    });
}

void CStructureView::pasteAfterCurrent()
{
    whenInStep([this] {
        const QModelIndex at = current();
        const QMimeData *data = QApplication::clipboard()->mimeData();
        if (!at.isValid() || !data || !data->hasText())
            return;
        Apply(m_pModel->Edits().Paste(m_pModel->PlaceOf(at), data->text().toUtf8()));
    });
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
        // Any other key given behind commands waiting acts after them, on
        // the tree they leave. One of the tree's own (a move to another
        // row, F2) waits in the queue; one that may take the keyboard
        // elsewhere (Tab, Ctrl+Tab to the text) has them done first, so
        // the keys after it find the page it leads to.
        // A modifier alone does nothing yet: its key with it decides.
        const bool modifier = key->key() == Qt::Key_Control || key->key() == Qt::Key_Shift ||
                              key->key() == Qt::Key_Alt || key->key() == Qt::Key_Meta ||
                              key->key() == Qt::Key_AltGr;
        if (!m_pending.empty() && !m_inCommand && !modifier) {
            const bool treeKey = !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) &&
                                 key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab &&
                                 key->key() != Qt::Key_Escape;
            if (!treeKey) {
                Refresh();
                return CView::eventFilter(watched, event);
            }
            std::shared_ptr<QKeyEvent> again(key->clone());
            whenInStep([this, again] { QCoreApplication::sendEvent(m_pTree, again.get()); });
            return true;
        }
    }
    // A click lands on the rows shown: the commands waiting are done first,
    // so it neither chooses a row of a tree about to change nor has a
    // waiting command act on the row it chose.
    if (watched == m_pTree->viewport() && !m_pending.empty() && !m_inCommand &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick))
        Refresh();
    return CView::eventFilter(watched, event);
}

void CStructureView::registerCommands()
{
    const auto editorOf = [this] { return editor(); };
    // One undo history: the editor's, whichever page is in front.
    // It needs no tree, only its place after the commands waiting.
    OnCommand(ID_EDIT_UNDO, [this, editorOf] {
        whenInStep([this, editorOf] {
            if (CScintillaWnd *e = editorOf(); e && e->CanUndo()) {
                e->Undo();
                rebuildSoon();
            }
        }, false);
    });
    // Behind commands waiting, what can be undone or redone is known only
    // when its turn comes.
    OnUpdateCommand(ID_EDIT_UNDO, [this, editorOf](CCmdUI &ui) {
        CScintillaWnd *e = editorOf();
        ui.Enable(e && (e->CanUndo() || !m_pending.empty()));
    });
    OnCommand(ID_EDIT_REDO, [this, editorOf] {
        whenInStep([this, editorOf] {
            if (CScintillaWnd *e = editorOf(); e && e->CanRedo()) {
                e->Redo();
                rebuildSoon();
            }
        }, false);
    });
    OnUpdateCommand(ID_EDIT_REDO, [this, editorOf](CCmdUI &ui) {
        CScintillaWnd *e = editorOf();
        ui.Enable(e && (e->CanRedo() || !m_pending.empty()));
    });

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
        whenInStep([this] {
            if (const QModelIndex at = current(); at.isValid())
                Apply(m_pModel->Edits().MoveBy(m_pModel->PlaceOf(at), -1));
        });
    });
    OnUpdateCommand(ID_TREE_MOVE_UP, [this](CCmdUI &ui) {
        const QModelIndex at = current();
        ui.Enable(at.isValid() && at.parent().isValid() && at.row() > 0);
    });
    OnCommand(ID_TREE_MOVE_DOWN, [this] {
        whenInStep([this] {
            if (const QModelIndex at = current(); at.isValid())
                Apply(m_pModel->Edits().MoveBy(m_pModel->PlaceOf(at), 1));
        });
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
        whenInStep([this, id] {
            if (const QModelIndex at = current(); at.isValid())
                Apply(m_pModel->Edits().ChangeType(m_pModel->PlaceOf(at),
                                                   int32_t(id - ID_TREE_TYPE_FIRST) + KS_TYPE_STRING));
        });
    });
    OnUpdateCommandRange(ID_TREE_TYPE_FIRST, ID_TREE_TYPE_LAST, [this](CCmdUI &ui) {
        const QModelIndex at = current();
        ui.Enable(at.isValid());
        ui.SetRadio(at.isValid() && g_ks.KsNodeGetType(m_pModel->NodeOf(at)) ==
                                        int32_t(ui.m_nID - ID_TREE_TYPE_FIRST) + KS_TYPE_STRING);
    });
}
