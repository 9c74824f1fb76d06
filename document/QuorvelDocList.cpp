// The document's commands on the list as a whole: a new list, the
// runtime's own layout of the text, and the form shown in the status bar.
#include "QuorvelDoc.h"

#include "BackgroundWork.h"
#include "DocTemplate.h"
#include "ListText.h"
#include "LiveCheck.h"
#include "MemoryGuard.h"
#include "QuorvelView.h"
#include "ResourceManager.h"
#include "ScintillaWnd.h"
#include "UserPrompt.h"
#include "XmlView.h"
#include "resource.h"

void CQuorvelDoc::OnFileNew()
{
    if (!CheckRuntime())
        return;
    // Made before anything is given up, so a list that cannot be made
    // leaves the document as it was.
    QByteArray text = EmptyListText();
    if (text.isEmpty()) {
        AfxMessageBox(LoadResString(AFX_IDP_FAILED_TO_CREATE_DOC), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    CSingleDocTemplate *docTemplate = GetDocTemplate();
    if (!docTemplate)
        return;
    // The template asks to save first, then makes the document new; the
    // list's text waits here for OnNewDocument.
    m_newListText = std::move(text);
    docTemplate->OpenDocumentFile(QString());
    m_newListText.reset();
}

void CQuorvelDoc::OnEditFormat()
{
    auto *container = dynamic_cast<CQuorvelView *>(GetFirstView());
    CXmlView *xmlView = container ? container->GetXmlView() : nullptr;
    if (!xmlView || !CheckRuntime())
        return;
    CScintillaWnd *editor = xmlView->GetEditor();
    // The text is read in place, on another thread: it may not change
    // meanwhile.
    editor->SetReadOnly(true);
    const std::string_view text = editor->TextInPlace();
    if (HasComments(text)
        && AfxMessageBox(LoadResString(IDS_FORMAT_DROPS_COMMENTS), MB_YESNO | MB_ICONEXCLAMATION) != IDYES) {
        editor->SetReadOnly(false);
        return;
    }
    bool accepted = false;
    std::optional<QString> error;
    CKsRef laidOut;
    const bool ran = FailsCleanlyOutOfMemory([&] {
        RunInBackground(LoadResString(IDS_FORMATTING), [&](CBackgroundProgress &progress) {
            CParsedText parsed = ParseListText(text);
            accepted = parsed.list != nullptr;
            error = std::move(parsed.error);
            progress.fraction = 0.5;
            if (accepted && !progress.cancelled)
                laidOut = StandardTextOf(parsed.list);
        });
        return true;
    });
    editor->SetReadOnly(false);
    if (!ran)
        return;
    if (!accepted) {
        ShowRefusal(xmlView, error);
        return;
    }
    if (!laidOut)
        return;  // cancelled, or no memory for the text
    const int32_t count = g_ks.KsDataGetLength(laidOut.get());
    const auto *bytes = reinterpret_cast<const char *>(g_ks.KsDataGetBytePtr(laidOut.get()));
    const std::string_view layout(bytes ? bytes : "", bytes ? size_t(count) : 0);
    // A text already in the runtime's layout stays, with no undo step.
    if (layout == editor->TextInPlace())
        return;
    // Out of memory the editor has told the user, and checks what it kept.
    if (!editor->ReplaceAllText(layout))
        return;
    if (CLiveCheck *check = xmlView->GetLiveCheck())
        check->Loaded();
}

void CQuorvelDoc::OnUpdateForm(CCmdUI &ui)
{
    ui.Enable(HasList());
    unsigned name = IDS_FORM_XML;
    switch (m_nFormat) {
    case KS_FORMAT_BINARY: name = IDS_FORM_BINARY; break;
    case KS_FORMAT_OPENSTEP: name = IDS_FORM_OPENSTEP; break;
    case KS_FORMAT_JSON:
    case KS_FORMAT_JSON_ENCODED: name = IDS_FORM_JSON; break;
    default: break;
    }
    ui.SetText(HasList() ? LoadResString(name) : QString());
}
