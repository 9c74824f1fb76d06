#pragma once
// The program's one document: it binds the property-list runtime, opens a
// list of either serialisation into its XML text, and saves edited text
// back in the serialisation the file came in.
#include "Document.h"
#include "Module.h"

#include <QString>
#include <cstdint>

class CFindDlg;
class CReplaceDlg;

class CQuorvelDoc : public CDocument {
    DECLARE_DYNCREATE(CQuorvelDoc)

public:
    CQuorvelDoc();
    ~CQuorvelDoc() override;

    bool OnNewDocument() override;
    bool OnOpenDocument(const QString &path) override;
    bool OnSaveDocument(const QString &path) override;

    // Find and replace. The dialogs call these with what the user chose.
    // A search that finds nothing beeps and says so in the message pane;
    // an empty search text only beeps. Find and replace remember the text,
    // options and direction for find next; replace-all only the text.
    void FindFromDialog(const QString &text, int flags, int direction);
    void ReplaceFromDialog(const QString &findText, const QString &replaceText, int flags, int direction);
    void ReplaceAllFromDialog(const QString &findText, const QString &replaceText, int flags);

    CFindDlg *m_pFindDlg = nullptr;
    CReplaceDlg *m_pReplaceDlg = nullptr;
    char *m_pszXml = nullptr;      // malloc'd XML text with its NUL, or null
    HMODULE m_hRuntime = nullptr;
    int32_t m_nFormat = 0;         // serialisation code of the last file read
    QString m_strSearch;
    int32_t m_nSearchFlags = 0;
    int32_t m_nSearchDirection = 1;

private:
    // The runtime and all its functions are there; tells the user if not.
    bool CheckRuntime() const;
    // Opening proper; OnOpenDocument runs it so that running out of memory
    // fails the open with a message instead of ending the program.
    bool OpenFile(const QString &path);
    void FreeXml();
    void OnUpdateNeedsFile(CCmdUI &ui);
    void OnEditFind();
    void OnEditReplace();
    void OnEditRepeat();
    // The tabbed view the searches go through; null when there is none.
    class CQuorvelView *SearchView() const;
    // What the user is told after a search: a hit is shown clear of the
    // dialogs; a miss beeps and is named in the message pane.
    void ReportSearch(class CQuorvelView *view, bool found);
    // Open dialogs outlive no document.
    void CloseSearchDialogs();
};
