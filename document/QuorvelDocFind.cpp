// The document's find, find next and replace: it opens the two modeless
// dialogs, runs the searches they ask for through the tabbed view and
// remembers the last one for find next.
#include "QuorvelDoc.h"

#include "FindDlg.h"
#include "FrameWnd.h"
#include "QuorvelView.h"
#include "ReplaceDlg.h"
#include "ResourceManager.h"
#include "ScintillaWnd.h"
#include "UserPrompt.h"
#include "WinApp.h"
#include "XmlView.h"
#include "resource.h"

#include <QScreen>

#include <algorithm>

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

// The message pane of the main window, if there is one.
void ShowMessage(const QString &text)
{
    if (CWinApp *app = AfxGetApp(); app && app->m_pMainWnd)
        app->m_pMainWnd->SetMessageText(text);
}

// Moves dialog above or below the hit, whichever side has more room on the
// screen, when it covers the hit; a dialog that fits on neither side stays.
void KeepClearOf(QWidget *dialog, const QRect &hit)
{
    if (!dialog || !dialog->isVisible() || hit.isEmpty())
        return;
    const QRect frame = dialog->frameGeometry();
    if (!frame.intersects(hit))
        return;
    const QScreen *screen = dialog->screen();
    if (!screen)
        return;
    const QRect room = screen->availableGeometry();
    const int above = hit.top() - room.top();
    const int below = room.bottom() - hit.bottom();
    const int left = std::clamp(frame.left(), room.left(), std::max(room.left(), room.right() + 1 - frame.width()));
    if (above >= below && above >= frame.height())
        dialog->move(left, hit.top() - frame.height());
    else if (below >= frame.height())
        dialog->move(left, hit.bottom() + 1);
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

void CQuorvelDoc::ReportSearch(CQuorvelView *view, bool found)
{
    if (found) {
        // The editor shows the hit; the dialog keeps the keyboard, so
        // Enter goes on to the next one.
        ShowMessage(QString());  // the idle text
        if (CXmlView *xml = view->GetXmlView()) {
            const QRect hit = xml->GetEditor()->SelectionScreenRect();
            KeepClearOf(m_pFindDlg, hit);
            KeepClearOf(m_pReplaceDlg, hit);
        }
        return;
    }
    if (view->SearchCancelled()) {
        ShowMessage(LoadResString(IDS_SEARCH_CANCELLED));
        return;
    }
    MessageBeep(MB_OK);
    ShowMessage(LoadResString(IDS_FIND_NOT_FOUND).arg(m_strSearch));
}

// An empty text would be found everywhere, or be replaced before every
// character: there is nothing to search for, and the user hears so.
void CQuorvelDoc::OnEditRepeat()
{
    CQuorvelView *view = SearchView();
    if (!view)
        return;
    if (m_strSearch.isEmpty()) {
        MessageBeep(MB_OK);
        return;
    }
    ReportSearch(view, view->FindInXml(m_strSearch, m_nSearchFlags, m_nSearchDirection));
}

void CQuorvelDoc::FindFromDialog(const QString &text, int flags, int direction)
{
    CQuorvelView *view = SearchView();
    if (!view)
        return;
    if (text.isEmpty()) {
        MessageBeep(MB_OK);
        return;
    }
    m_strSearch = text;
    m_nSearchFlags = flags;
    m_nSearchDirection = direction;
    ReportSearch(view, view->FindInXml(m_strSearch, flags, direction));
}

void CQuorvelDoc::ReplaceFromDialog(const QString &findText, const QString &replaceText, int flags, int direction)
{
    CQuorvelView *view = SearchView();
    if (!view)
        return;
    if (findText.isEmpty()) {
        MessageBeep(MB_OK);
        return;
    }
    // What the dialog shows is what is replaced, and what F3 looks for next.
    m_strSearch = findText;
    m_nSearchFlags = flags;
    m_nSearchDirection = direction;
    ReportSearch(view, view->ReplaceInXml(m_strSearch, replaceText, flags, direction));
}

void CQuorvelDoc::ReplaceAllFromDialog(const QString &findText, const QString &replaceText, int flags)
{
    CQuorvelView *view = SearchView();
    if (!view)
        return;
    if (findText.isEmpty()) {
        MessageBeep(MB_OK);
        return;
    }
    m_strSearch = findText;
    const int count = view->ReplaceAllInXml(m_strSearch, replaceText, flags);
    if (count < 0) {
        ShowMessage(LoadResString(IDS_REPLACE_CANCELLED));
    } else if (count == 0) {
        MessageBeep(MB_OK);
        ShowMessage(LoadResString(IDS_FIND_NOT_FOUND).arg(m_strSearch));
    } else {
        ShowMessage(LoadResString(IDS_REPLACED_COUNT).arg(count));
    }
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
