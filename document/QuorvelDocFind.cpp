// The document's find, find next and replace: it opens the two modeless
// dialogs, runs the searches they ask for through the tabbed view and
// remembers the last one for find next.
#include "QuorvelDoc.h"

#include "FindDlg.h"
#include "FrameWnd.h"
#include "QuorvelView.h"
#include "ReplaceDlg.h"
#include "UserPrompt.h"
#include "WinApp.h"
#include "resource.h"

namespace {

// Opens the dialog kept in slot, or brings the open one to the front: one
// dialog of each kind at a time.
template <class Dialog>
void openSearchDialog(CQuorvelDoc *doc, Dialog *&slot, unsigned templateId)
{
    if (slot) {
        slot->raise();
        slot->activateWindow();
        return;
    }
    CWinApp *app = AfxGetApp();
    QWidget *mainWnd = app ? app->m_pMainWnd : nullptr;
    auto *dialog = new Dialog(doc, mainWnd);
    if (!dialog->Create(templateId, mainWnd)) {
        delete dialog;
        return;
    }
    slot = dialog;
    dialog->show();
    dialog->FillHistoryBoxes();
}

// A hit gives the editor the keyboard, and with it its window: the user
// goes on with F3 or typing there, not in the dialog that asked.
void activateEditorWindow(CQuorvelView *view)
{
    if (QWidget *window = view->window())
        window->activateWindow();
}

} // namespace

CQuorvelView *CQuorvelDoc::SearchView() const
{
    return dynamic_cast<CQuorvelView *>(GetFirstView());
}

void CQuorvelDoc::OnEditFind()
{
    openSearchDialog(this, m_pFindDlg, IDD_FIND);
}

void CQuorvelDoc::OnEditReplace()
{
    openSearchDialog(this, m_pReplaceDlg, IDD_REPLACE);
}

// An empty text is found everywhere: the editor would step the caret on
// by one and show nothing. There is nothing to find, and the user hears so.
bool CQuorvelDoc::FindRemembered(CQuorvelView *view, int flags, int direction)
{
    return !m_strSearch.isEmpty() && view->FindInXml(m_strSearch, flags, direction);
}

void CQuorvelDoc::OnEditRepeat()
{
    CQuorvelView *view = SearchView();
    if (!view)
        return;
    if (!FindRemembered(view, m_nSearchFlags, m_nSearchDirection))
        MessageBeep(MB_OK);
}

void CQuorvelDoc::FindFromDialog(const QString &text, int flags, int direction)
{
    CQuorvelView *view = SearchView();
    if (!view)
        return;
    m_strSearch = text;
    m_nSearchFlags = flags;
    m_nSearchDirection = direction;
    if (FindRemembered(view, flags, direction))
        activateEditorWindow(view);
    else
        MessageBeep(MB_OK);
}

void CQuorvelDoc::ReplaceFromDialog(const QString &replaceText, int flags, int direction)
{
    CQuorvelView *view = SearchView();
    if (!view)
        return;
    // The text searched for next is the remembered one, not the dialog's.
    m_nSearchFlags = flags;
    m_nSearchDirection = direction;
    // The replacement is made either way; with no text to search for, the
    // search after it finds nothing.
    if (view->ReplaceInXml(m_strSearch, replaceText, flags, direction) && !m_strSearch.isEmpty())
        activateEditorWindow(view);
    else
        MessageBeep(MB_OK);
}

void CQuorvelDoc::ReplaceAllFromDialog(const QString &findText, const QString &replaceText, int flags)
{
    CQuorvelView *view = SearchView();
    if (!view)
        return;
    m_strSearch = findText;
    if (!view->ReplaceAllInXml(m_strSearch, replaceText, flags))
        MessageBeep(MB_OK);
}

void CQuorvelDoc::CloseSearchDialogs()
{
    // A dialog left open would call back into a document that is gone.
    if (CFindDlg *dlg = m_pFindDlg) {
        m_pFindDlg = nullptr;
        dlg->m_pDoc = nullptr;
        delete dlg;
    }
    if (CReplaceDlg *dlg = m_pReplaceDlg) {
        m_pReplaceDlg = nullptr;
        dlg->m_pDoc = nullptr;
        delete dlg;
    }
}
