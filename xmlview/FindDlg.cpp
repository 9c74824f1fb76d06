#include "FindDlg.h"

#include "QuorvelDoc.h"
#include "ScintillaWnd.h"
#include "WinApp.h"
#include "resource.h"

namespace {
const QString kSection = QStringLiteral("Settings");
}

namespace FindSettings {

void LoadOptions(bool &matchCase, bool &regEx, bool &matchWords, int &direction)
{
    CWinApp *app = AfxGetApp();
    matchCase = app->GetProfileInt(kSection, QStringLiteral("Match Case"), 0) != 0;
    regEx = app->GetProfileInt(kSection, QStringLiteral("Match RegEx"), 0) != 0;
    matchWords = app->GetProfileInt(kSection, QStringLiteral("Match Words"), 0) != 0;
    // Only up (0) and down (1) are directions; anything else is unreadable
    // and takes the default.
    direction = app->GetProfileInt(kSection, QStringLiteral("Direction"), 1) == 0 ? 0 : 1;
}

void SaveOptions(bool matchCase, bool regEx, bool matchWords, int direction)
{
    CWinApp *app = AfxGetApp();
    app->WriteProfileInt(kSection, QStringLiteral("Match Case"), matchCase ? 1 : 0);
    app->WriteProfileInt(kSection, QStringLiteral("Match RegEx"), regEx ? 1 : 0);
    app->WriteProfileInt(kSection, QStringLiteral("Match Words"), matchWords ? 1 : 0);
    app->WriteProfileInt(kSection, QStringLiteral("Direction"), direction == 0 ? 0 : 1);
}

QStringList LoadHistory(const QString &nameFormat)
{
    QStringList history;
    for (int i = 0; i < kHistorySize; ++i) {
        // The first empty value ends the list.
        const QString text = AfxGetApp()->GetProfileString(kSection, nameFormat.arg(i));
        if (text.isEmpty())
            break;
        history.append(text);
    }
    return history;
}

void SaveHistory(const QString &nameFormat, const QStringList &history)
{
    for (int i = 0; i < kHistorySize; ++i)
        AfxGetApp()->WriteProfileString(kSection, nameFormat.arg(i), i < history.size() ? history[i] : QString());
}

int SearchFlags(bool matchCase, bool regEx, bool matchWords)
{
    return (matchWords ? CScintillaWnd::kFindWholeWord : 0) | (matchCase ? CScintillaWnd::kFindMatchCase : 0)
           | (regEx ? CScintillaWnd::kFindRegExp : 0);
}

void Remember(const QString &text, QStringList &history, CComboBox &box)
{
    // An empty text is nothing to come back to, and stored it would end
    // the list read at the next start.
    if (text.isEmpty())
        return;
    // A text used again becomes the newest, so the texts kept when the
    // oldest drop out are the ones in use.
    history.removeAll(text);
    history.append(text);
    while (history.size() > kHistorySize)
        history.removeFirst();
    const QString typed = box.GetWindowText();
    FillBox(box, history);
    box.SetWindowText(typed);
}

void FillBox(CComboBox &box, const QStringList &history)
{
    box.ResetContent();
    for (auto it = history.crbegin(); it != history.crend(); ++it)
        box.AddString(*it);
    box.SetWindowText(QString());
}

} // namespace FindSettings

CFindDlg::CFindDlg(CQuorvelDoc *doc, QWidget *parent) : CDialog(IDD_FIND, parent), m_pDoc(doc)
{
    FindSettings::LoadOptions(m_bMatchCase, m_bRegEx, m_bMatchWords, m_nDirection);
    m_arrHistory = FindSettings::LoadHistory(FindSettings::kFindHistory);
    OnCommand(IDOK, [this] { OnFindNext(); });
}

CFindDlg::~CFindDlg()
{
    Detach();
}

void CFindDlg::Detach()
{
    if (m_pDoc && m_pDoc->m_pFindDlg == this)
        m_pDoc->m_pFindDlg = nullptr;
    m_pDoc = nullptr;
}

void CFindDlg::DoDataExchange(CDataExchange &dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, 1013, m_cbFind);
    DDX_Check(dx, 1014, m_bMatchCase);
    DDX_Check(dx, 1016, m_bRegEx);
    DDX_Check(dx, 1015, m_bMatchWords);
    DDX_Radio(dx, 1017, m_nDirection);
}

void CFindDlg::FillHistoryBoxes()
{
    FindSettings::FillBox(m_cbFind, m_arrHistory);
}

void CFindDlg::OnFindNext()
{
    UpdateData(true);
    m_nFlags = FindSettings::SearchFlags(m_bMatchCase, m_bRegEx, m_bMatchWords);
    m_strFind = m_cbFind.GetWindowText();
    FindSettings::Remember(m_strFind, m_arrHistory, m_cbFind);
    FindSettings::SaveOptions(m_bMatchCase, m_bRegEx, m_bMatchWords, m_nDirection);
    FindSettings::SaveHistory(FindSettings::kFindHistory, m_arrHistory);
    if (m_pDoc)
        m_pDoc->FindFromDialog(m_strFind, m_nFlags, m_nDirection);
}

void CFindDlg::OnCancel()
{
    DestroyWindow();
}

void CFindDlg::PostNcDestroy()
{
    // The window is gone: from now on the document opens a new dialog.
    Detach();
    deleteLater();
}
