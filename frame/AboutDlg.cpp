#include "AboutDlg.h"

#include "AlphaStatic.h"
#include "Bitmaps.h"
#include "HyperLink.h"
#include "resource.h"

#include <QLabel>

namespace {

// The discussion forum, as the frame's picture link has it.
const QString kForumUrl = QStringLiteral("https://forum.quorvel.example/");

// Puts a control of class T in place of the template's static control id:
// same place, text and font, so a translated template moves and renames
// it too. The template's own control stays hidden behind it.
template <class T>
T *subclass(CDialog &dialog, unsigned id)
{
    auto *original = qobject_cast<QLabel *>(dialog.GetDlgItem(id));
    if (!original)
        return nullptr;
    auto *control = new T(&dialog);
    control->setGeometry(original->geometry());
    control->setText(original->text());
    control->setAlignment(original->alignment());
    control->setVisible(!original->isHidden());
    original->hide();
    return control;
}

} // namespace

CAboutDlg::CAboutDlg(QWidget *parent) : CDialog(IDD_ABOUTBOX, parent) {}

void CAboutDlg::DoDataExchange(CDataExchange &dx)
{
    CDialog::DoDataExchange(dx);
    if (!m_wndCredit)
        m_wndCredit = subclass<CHyperLink>(*dx.m_pDlgWnd, IDC_CREDIT);
    if (!m_wndPicture)
        m_wndPicture = subclass<CAlphaStatic>(*dx.m_pDlgWnd, IDC_PICTURE);
}

bool CAboutDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (m_wndCredit) {
        m_wndCredit->SetURL(kForumUrl);
        QFont font = m_wndCredit->font();
        font.setUnderline(true);
        m_wndCredit->setFont(font);
        m_wndCredit->setForegroundRole(QPalette::Link);
    }
    // Only a 32-bit picture with its alpha channel is shown; anything else
    // would draw a box where the background should show.
    const QPixmap bitmap = LoadResBitmap(IDB_ABOUT);
    m_bmpPicture = bitmap.hasAlphaChannel() && bitmap.depth() == 32 ? bitmap : QPixmap();
    if (m_wndPicture) {
        m_wndPicture->setText(QString());
        m_wndPicture->setPixmap(m_bmpPicture);
    }
    return true;
}
