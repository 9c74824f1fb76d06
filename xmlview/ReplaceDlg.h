#pragma once
// The modeless replace dialog (template 135): search and replacement texts
// with their histories, the match options and the direction. It works
// through the document that opened it.
#include "Dialog.h"

#include <QString>
#include <QStringList>

class CQuorvelDoc;

class CReplaceDlg : public CDialog {
public:
    // Reads the options and both histories; the window comes with Create.
    CReplaceDlg(CQuorvelDoc *doc, QWidget *parent = nullptr);
    ~CReplaceDlg() override;

    virtual void FillHistoryBoxes();

    QStringList m_arrFindHistory;     // oldest first
    QStringList m_arrReplaceHistory;  // oldest first
    int m_nDirection = 1;             // 0 up, 1 down
    CQuorvelDoc *m_pDoc;
    CComboBox m_cbFind;
    CComboBox m_cbReplace;
    bool m_bMatchCase = false;
    bool m_bRegEx = false;
    bool m_bMatchWords = false;

protected:
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange &dx) override;
    void PostNcDestroy() override;
    void OnCancel() override;

private:
    void OnFindNext();
    void OnReplace();
    void OnReplaceAll();
    // Reads the controls; the search flags they give.
    int ReadOptions();
    void SaveSettings();
    void Detach();
};
