#pragma once
// The program's one document: it binds the property-list runtime, opens a
// list of either serialisation into its XML text, and saves edited text
// back in the document's form: the form the file came in, or the one
// chosen in Save As. An XML list is saved as the user's own text, once the
// runtime has accepted it; a binary one is written from the parsed list.
#include "Document.h"
#include "Module.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string_view>

class CFindDlg;
struct CKeptEdits;
class CUnsavedRecovery;
class QFile;
class CLoadedText;
class CReplaceDlg;
class CScintillaWnd;

class CQuorvelDoc : public CDocument {
    DECLARE_DYNCREATE(CQuorvelDoc)

public:
    CQuorvelDoc();
    ~CQuorvelDoc() override;

    bool OnNewDocument() override;
    bool OnOpenDocument(const QString &path) override;
    bool OnSaveDocument(const QString &path) override;
    // Saved or given up at the prompt: either way nothing is left to keep.
    bool SaveModified() override;
    // Save As offers both forms, the document's own selected.
    QString SaveFilters(QString &selected) const override;

    // Find and replace. The dialogs call these with what the user chose.
    // A search that finds nothing beeps and says so in the message pane;
    // an empty search text only beeps. Find and replace remember the text,
    // options and direction for find next; replace-all only the text.
    void FindFromDialog(const QString &text, int flags, int direction);
    void ReplaceFromDialog(const QString &findText, const QString &replaceText, int flags, int direction);
    void ReplaceAllFromDialog(const QString &findText, const QString &replaceText, int flags);

    // The opened text, already loaded into a document of the editing
    // component while the runtime checked it; once, for the view's initial
    // update, and null when the open loaded none.
    std::unique_ptr<CLoadedText> TakeLoadedText();
    // The runtime's reason for refusing the text the user chose to open
    // for repair; once, for the view's initial update, and none when the
    // open read a list.
    std::optional<QString> TakeOpenedRefusal();

    // The XML view has loaded m_pszXml into its editor, which holds the
    // document's text from now on: the document's copy goes. A later
    // initial update without a new open finds the text in the editor.
    void TextShown();
    bool IsTextShown() const { return m_bTextShown; }

    // Unsaved edits that a program which ended without saving them kept
    // (QuorvelDocRecovery.cpp): those of the file at path, or with an
    // empty path all of them, each offered in turn to restore, discard or
    // keep for later, while this document has no unsaved edits of its own.
    void OfferKeptEdits(const QString &path);
    // The document's own edits as they are kept for the next start.
    CUnsavedRecovery *Recovery() const { return m_pRecovery.get(); }

    // Whether the document holds a list (opened, or new and untitled).
    bool HasList() const { return m_pszXml != nullptr || m_bTextShown || !GetPathName().isEmpty(); }

    CFindDlg *m_pFindDlg = nullptr;
    CReplaceDlg *m_pReplaceDlg = nullptr;
    char *m_pszXml = nullptr;      // malloc'd XML text with its NUL until the view shows it, or null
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
    // A write over the file that was cut short left a recovery copy: the
    // user restores it, keeps the file as it is, or opens nothing (false).
    bool OfferRecoveryCopy(const QString &path);
    // The file, open, when it is a regular file that looks like XML and
    // fits the runtime; null otherwise, and the runtime reads it.
    static std::unique_ptr<QFile> OpenXmlFile(const QString &path);
    // Opens an XML file's own text, once the runtime accepts it; nothing
    // when the file is to be read by the runtime after all (it holds a NUL,
    // or could not be read whole).
    std::optional<bool> OpenOwnText(std::unique_ptr<QFile> file);
    void FreeXml();
    // The editor of the XML view, null when there is none.
    CScintillaWnd *XmlEditor() const;
    void OnUpdateNeedsFile(CCmdUI &ui);
    // The form the save in progress writes: the one chosen in Save As, or
    // the document's own.
    int32_t SaveFormat() const;
    // Saving an XML list with comments as binary loses them, and so does
    // the first save of an old-style file that had comments: the user is
    // asked first. False when the user said no.
    bool MaySaveAs(int32_t format, std::string_view text);
    // The runtime refused the text: the user is told why, and the caret
    // goes to the error.
    void ShowRefusal(class CXmlView *view, const std::optional<QString> &error);
    // New, untitled list (the command); the start without a file makes the
    // empty start document instead.
    void OnFileNew();
    // Replaces the text with the runtime's own layout of the same list.
    void OnEditFormat();
    void OnUpdateForm(CCmdUI &ui);
    void OnEditFind();
    void OnEditReplace();
    void OnEditRepeat();
    // The tabbed view the searches go through; null when there is none.
    class CQuorvelView *SearchView() const;
    // What the user is told after a search: a hit is shown clear of the
    // dialogs; a miss beeps and is named in the message pane.
    void ReportSearch(class CQuorvelView *view, bool found);
    std::unique_ptr<CLoadedText> m_pLoadedText;
    std::optional<QString> m_openedRefusal;
    bool m_bTextShown = false;
    // The file opened was old-style text with comments, which the text
    // shown no longer has: the first save says so before it drops them.
    bool m_bSaveDropsFileComments = false;
    // Whether the old-style file at path holds comments.
    static bool FileHasOldStyleComments(const QString &path);
    // Open dialogs outlive no document.
    void CloseSearchDialogs();

    // Kept edits become the document's: its file (or a new list) shown,
    // then the kept text in its place as one undo step, in its own form.
    bool RestoreKeptEdits(const CKeptEdits &edits);
    std::unique_ptr<CUnsavedRecovery> m_pRecovery;

    // The text of the new list the next OnNewDocument makes; null for the
    // empty start document.
    std::optional<QByteArray> m_newListText;
};
