#pragma once
// The modeless find dialog (template 134): a search text with its history,
// the match options and the direction. It searches through the document
// that opened it, which remembers the search for find next.
#include "Dialog.h"

#include <QString>
#include <QStringList>

class CQuorvelDoc;

// What the find and replace dialogs share: the options and histories in the
// "Settings" section, and how a history takes a new text.
namespace FindSettings {
// Entries a history keeps, in the list and in the settings.
constexpr int kHistorySize = 20;
// The names of the search history's settings; both dialogs share it.
inline const QString kFindHistory = QStringLiteral("History%1");

void LoadOptions(bool &matchCase, bool &regEx, bool &matchWords, int &direction);
void SaveOptions(bool matchCase, bool regEx, bool matchWords, int direction);
// nameFormat has one %1 for the number, 0 to kHistorySize - 1.
QStringList LoadHistory(const QString &nameFormat);
void SaveHistory(const QString &nameFormat, const QStringList &history);
// The editor's search flags for these options.
int SearchFlags(bool matchCase, bool regEx, bool matchWords);
// Makes text the newest entry of history (oldest first) and shows the
// history in box, newest at the top; the box's edit part keeps its text.
void Remember(const QString &text, QStringList &history, CComboBox &box);
// The box's list is the history, newest at the top; its edit part empty.
void FillBox(CComboBox &box, const QStringList &history);
}

class CFindDlg : public CDialog {
public:
    // Reads the options and the history; the window comes with Create.
    CFindDlg(CQuorvelDoc *doc, QWidget *parent = nullptr);
    ~CFindDlg() override;

    virtual void FillHistoryBoxes();

    QStringList m_arrHistory;  // oldest first
    QString m_strFind;         // the text of the last search started here
    int m_nFlags = 0;          // its search flags
    int m_nDirection = 1;      // 0 up, 1 down
    CComboBox m_cbFind;
    bool m_bMatchCase = false;
    bool m_bRegEx = false;
    bool m_bMatchWords = false;
    CQuorvelDoc *m_pDoc;

protected:
    void DoDataExchange(CDataExchange &dx) override;
    void PostNcDestroy() override;
    void OnCancel() override;

private:
    void OnFindNext();
    // The document forgets this dialog and the dialog its document.
    void Detach();
};
