#pragma once
// The go-to-line dialog (its template is in the resource file): asks for a
// line number between 1 and the text's line count.
#include "Dialog.h"

class CGoToLineDlg : public CDialog {
public:
    CGoToLineDlg(long lineCount, long currentLine, QWidget *parent = nullptr);

    // The chosen line, 1-based, once the dialog ended with OK.
    long m_nLine;

protected:
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange &dx) override;
    // A number outside the range beeps, and the dialog stays and says so.
    void OnOK() override;

private:
    long m_nLineCount;
    QString m_strLine;
};
