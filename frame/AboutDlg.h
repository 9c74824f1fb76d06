#pragma once
// The about box: the program's name and version, a credit line that links
// to the discussion forum, a rights notice and the alpha picture.
#include "Dialog.h"

#include <QPixmap>

class CAlphaStatic;
class CHyperLink;

class CAboutDlg : public CDialog {
public:
    static constexpr unsigned IDC_CREDIT = 1018;
    static constexpr unsigned IDC_PICTURE = 1019;
    static constexpr unsigned IDB_ABOUT = 133;

    explicit CAboutDlg(QWidget *parent = nullptr);

    CHyperLink *Credit() const { return m_wndCredit; }
    CAlphaStatic *Picture() const { return m_wndPicture; }

protected:
    void DoDataExchange(CDataExchange &dx) override;
    bool OnInitDialog() override;

private:
    // Null until the dialog's controls are bound.
    CHyperLink *m_wndCredit = nullptr;
    CAlphaStatic *m_wndPicture = nullptr;
    QPixmap m_bmpPicture;
};
