/*
 * Offers the current line number as text, then reads the edited text back on OK and parses it. A
 * refused entry keeps the dialog open; an accepted one is stored before the dialog ends.
 */
#include "GoToLineDlg.h"

#include "ResourceManager.h"
#include "UserPrompt.h"
#include "resource.h"

#include <QLabel>
#include <QLineEdit>

CGoToLineDlg::CGoToLineDlg(long lineCount, long currentLine, QWidget *parent)
    : CDialog(IDD_GOTO_LINE, parent), m_nLine(currentLine), m_nLineCount(lineCount)
{
}

bool CGoToLineDlg::OnInitDialog()
{
    // The label names the range: its %1 is the line count.
    if (auto *label = qobject_cast<QLabel *>(GetDlgItem(IDC_GOTO_LINE_LABEL)))
        label->setText(label->text().arg(m_nLineCount));
    m_strLine = QString::number(m_nLine);
    // m_strLine is filled before this call and the number selected after it, so typing replaces
    // the suggestion.
    const bool ok = CDialog::OnInitDialog();
    if (auto *edit = qobject_cast<QLineEdit *>(GetDlgItem(IDC_GOTO_LINE_NUMBER))) {
        edit->selectAll();
        edit->setFocus(Qt::OtherFocusReason);
    }
    return ok;
}

void CGoToLineDlg::DoDataExchange(CDataExchange &dx)
{
    DDX_Text(dx, IDC_GOTO_LINE_NUMBER, m_strLine);
}

void CGoToLineDlg::OnOK()
{
    if (!UpdateData(true))
        return;
    bool number = false;
    // Empty, non-numeric or overflowing text clears the flag. With 120 lines, " 120 " passes,
    // while "0" and "121" are refused.
    const long line = m_strLine.trimmed().toLong(&number);
    if (!number || line < 1 || line > m_nLineCount) {
        // The dialog stays and says why; the number is selected for the
        // next try.
        MessageBeep(MB_OK);
        if (auto *message = qobject_cast<QLabel *>(GetDlgItem(IDC_GOTO_LINE_MESSAGE)))
            message->setText(LoadResString(IDS_GOTO_LINE_RANGE).arg(m_nLineCount));
        if (auto *edit = qobject_cast<QLineEdit *>(GetDlgItem(IDC_GOTO_LINE_NUMBER))) {
            edit->selectAll();
            edit->setFocus(Qt::OtherFocusReason);
        }
        return;
    }
    // Until here m_nLine keeps the constructor's currentLine, whatever was refused before.
    m_nLine = line;
    EndDialog(IDOK);
}
