/*
 * Runs the replace dialog's commands by passing the search to the document. Each of the three
 * commands reads the controls into members, stops if the document is gone, records the typed texts
 * in the histories, saves all settings and only then calls the document. The document points back
 * at the dialog through m_pReplaceDlg, and Detach cuts both links when the window or the object
 * goes.
 */
#include "ReplaceDlg.h"

#include "FindDlg.h"
#include "QuorvelDoc.h"
#include "resource.h"

#include <QPushButton>

namespace {
constexpr unsigned IDC_REPLACE = 1010;
constexpr unsigned IDC_REPLACE_ALL = 1018;
const QString kReplaceHistory = QStringLiteral("Replace%1");
}

CReplaceDlg::CReplaceDlg(CQuorvelDoc *doc, QWidget *parent) : CDialog(IDD_REPLACE, parent), m_pDoc(doc)
{
    FindSettings::LoadOptions(m_bMatchCase, m_bRegEx, m_bMatchWords, m_nDirection);
    m_arrFindHistory = FindSettings::LoadHistory(FindSettings::kFindHistory);
    m_arrReplaceHistory = FindSettings::LoadHistory(kReplaceHistory);
    OnCommand(IDOK, [this] { OnFindNext(); });
    OnCommand(IDC_REPLACE, [this] { OnReplace(); });
    OnCommand(IDC_REPLACE_ALL, [this] { OnReplaceAll(); });
}

CReplaceDlg::~CReplaceDlg()
{
    Detach();
}

void CReplaceDlg::Detach()
{
    // The document may already point to another dialog, so its pointer is cleared only while it
    // names this one. A second call finds m_pDoc null and does nothing, which lets both
    // PostNcDestroy and the destructor call this.
    if (m_pDoc && m_pDoc->m_pReplaceDlg == this)
        m_pDoc->m_pReplaceDlg = nullptr;
    m_pDoc = nullptr;
}

void CReplaceDlg::DoDataExchange(CDataExchange &dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, 1013, m_cbFind);
    DDX_Control(dx, 1011, m_cbReplace);
    DDX_Check(dx, 1014, m_bMatchCase);
    DDX_Check(dx, 1016, m_bRegEx);
    DDX_Check(dx, 1015, m_bMatchWords);
    DDX_Radio(dx, 1017, m_nDirection);
}

bool CReplaceDlg::OnInitDialog()
{
    if (!CDialog::OnInitDialog())
        return false;
    // Enter in a box steps to the next match, as in the find dialog, where
    // closing the dialog would throw away what was typed. Set here rather
    // than trusted to the template, which a translation file may replace.
    for (QPushButton *button : findChildren<QPushButton *>())
        button->setDefault(false);
    if (auto *findNext = qobject_cast<QPushButton *>(GetDlgItem(IDOK)))
        findNext->setDefault(true);
    return true;
}

void CReplaceDlg::FillHistoryBoxes()
{
    FindSettings::FillBox(m_cbFind, m_arrFindHistory);
    FindSettings::FillBox(m_cbReplace, m_arrReplaceHistory);
}

int CReplaceDlg::ReadOptions()
{
    // Copies the controls into the members through DoDataExchange, so the flags and SaveSettings
    // see what is on screen. The direction is not among the flags; it stays in m_nDirection.
    UpdateData(true);
    return FindSettings::SearchFlags(m_bMatchCase, m_bRegEx, m_bMatchWords);
}

void CReplaceDlg::SaveSettings()
{
    FindSettings::SaveOptions(m_bMatchCase, m_bRegEx, m_bMatchWords, m_nDirection);
    FindSettings::SaveHistory(FindSettings::kFindHistory, m_arrFindHistory);
    FindSettings::SaveHistory(kReplaceHistory, m_arrReplaceHistory);
}

void CReplaceDlg::OnFindNext()
{
    const int flags = ReadOptions();
    if (!m_pDoc)
        return;
    // Taken before Remember, which is handed the box as well as the history.
    const QString findText = m_cbFind.GetWindowText();
    FindSettings::Remember(findText, m_arrFindHistory, m_cbFind);
    SaveSettings();
    m_pDoc->FindFromDialog(findText, flags, m_nDirection);
}

void CReplaceDlg::OnReplace()
{
    const int flags = ReadOptions();
    if (!m_pDoc)
        return;
    // What the boxes show is what is replaced, and by what.
    const QString findText = m_cbFind.GetWindowText();
    const QString replaceText = m_cbReplace.GetWindowText();
    FindSettings::Remember(findText, m_arrFindHistory, m_cbFind);
    FindSettings::Remember(replaceText, m_arrReplaceHistory, m_cbReplace);
    SaveSettings();
    m_pDoc->ReplaceFromDialog(findText, replaceText, flags, m_nDirection);
}

void CReplaceDlg::OnReplaceAll()
{
    const int flags = ReadOptions();
    if (!m_pDoc)
        return;
    const QString findText = m_cbFind.GetWindowText();
    const QString replaceText = m_cbReplace.GetWindowText();
    FindSettings::Remember(findText, m_arrFindHistory, m_cbFind);
    FindSettings::Remember(replaceText, m_arrReplaceHistory, m_cbReplace);
    SaveSettings();
    // No direction goes along, unlike in the other two commands, though SaveSettings still stores
    // it.
    m_pDoc->ReplaceAllFromDialog(findText, replaceText, flags);
}

void CReplaceDlg::OnCancel()
{
    DestroyWindow();
}

void CReplaceDlg::PostNcDestroy()
{
    // The window is gone: from now on the document opens a new dialog.
    Detach();
    // Deletion waits for the event loop because members of this object may still be running. The
    // dialog must therefore be allocated with new.
    deleteLater();
}
