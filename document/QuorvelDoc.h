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

    // Find and replace. The dialogs call these with what the user chose;
    // each beeps when nothing was found.
    void FindFromDialog(const QString &text, int flags, int direction);
    void ReplaceFromDialog(const QString &replaceText, int flags, int direction);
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
    void FreeXml();
    void OnUpdateNeedsFile(CCmdUI &ui);
    void OnEditFind();
    void OnEditReplace();
    void OnEditRepeat();
    // The tabbed view the searches go through; null when there is none.
    class CQuorvelView *SearchView() const;
    // Searches for m_strSearch; false when nothing was found.
    bool FindRemembered(class CQuorvelView *view, int flags, int direction);
    // Open dialogs outlive no document.
    void CloseSearchDialogs();
};
