#include "QuorvelDoc.h"

#include "BackgroundWork.h"
#include "KestruneRef.h"
#include "MemoryGuard.h"
#include "ResourceManager.h"
#include "ScintillaWnd.h"
#include "QuorvelView.h"
#include "XmlView.h"
#include "UserPrompt.h"
#include "resource.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

IMPLEMENT_DYNCREATE(CQuorvelDoc)

namespace {
void tell(const QString &text)
{
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
}

enum class SaveResult { Written, Refused, NotOpened, NotWritten, Cancelled };

struct SaveOutcome {
    SaveResult result = SaveResult::NotWritten;
    std::optional<QString> error;  // the runtime's reason for refusing the text or failing to write it
};

// Validates the text and writes it in the given serialisation: the
// runtime's part of a save, safe to run away from the window's thread.
// Cancelling is heeded until writing begins; from then on the file is
// written whole or not at all.
SaveOutcome WriteList(std::string_view text, const CKsFileURL &file, int32_t format, CBackgroundProgress &progress)
{
    SaveOutcome outcome;
    if (text.size() > size_t(INT32_MAX)) {
        outcome.result = SaveResult::Refused;
        return outcome;
    }
    CKsRef list;
    {
        CKsRef data(g_ks.KsDataCreate(nullptr, reinterpret_cast<const uint8_t *>(text.data()), int32_t(text.size())));
        KsStringRef error = nullptr;
        if (data)
            list.reset(g_ks.KsPropertyListCreateFromXMLData(nullptr, data.get(), 0, &error));
        CKsRef errorRef(error);
        if (errorRef || !list) {
            outcome.result = SaveResult::Refused;
            if (errorRef)
                outcome.error = KsErrorText(errorRef.get());
            return outcome;
        }
    }
    progress.fraction = 0.5;
    if (progress.cancelled) {
        outcome.result = SaveResult::Cancelled;
        return outcome;
    }
    CKsRef stream(file.url ? g_ks.KsWriteStreamCreateWithFile(nullptr, file.url.get()) : nullptr);
    if (!stream || !g_ks.KsWriteStreamOpen(stream.get())) {
        outcome.result = SaveResult::NotOpened;
        return outcome;
    }
    // A failure's reason says whether the file is whole, or where a copy of
    // its old contents is kept.
    KsStringRef error = nullptr;
    const int32_t written = g_ks.KsPropertyListWriteToStream(list.get(), stream.get(), format, &error);
    g_ks.KsWriteStreamClose(stream.get());
    CKsRef errorRef(error);
    outcome.result = written < 0 ? SaveResult::NotWritten : SaveResult::Written;
    if (errorRef && written < 0)
        outcome.error = KsErrorText(errorRef.get());
    progress.fraction = 1.0;
    return outcome;
}
}

CQuorvelDoc::CQuorvelDoc()
{
    m_hRuntime = BindKestrune();
    for (unsigned id : {ID_FILE_SAVE, ID_FILE_SAVE_AS, ID_EDIT_FIND, ID_EDIT_REPEAT, ID_EDIT_REPLACE})
        OnUpdateCommand(id, [this](CCmdUI &ui) { OnUpdateNeedsFile(ui); });
    OnCommand(ID_EDIT_FIND, [this] { OnEditFind(); });
    OnCommand(ID_EDIT_REPEAT, [this] { OnEditRepeat(); });
    OnCommand(ID_EDIT_REPLACE, [this] { OnEditReplace(); });
}

CQuorvelDoc::~CQuorvelDoc()
{
    CloseSearchDialogs();
    FreeXml();
    FreeLibrary(m_hRuntime);
}

void CQuorvelDoc::OnUpdateNeedsFile(CCmdUI &ui)
{
    ui.Enable(!GetPathName().isEmpty());
}

void CQuorvelDoc::FreeXml()
{
    std::free(m_pszXml);
    m_pszXml = nullptr;
}

bool CQuorvelDoc::CheckRuntime() const
{
    if (!m_hRuntime) {
        tell(LoadResString(IDS_DLL_NOT_INSTALLED));
        return false;
    }
    if (!g_ks.Complete()) {
        tell(LoadResString(IDS_DLL_ERROR));
        return false;
    }
    return true;
}

bool CQuorvelDoc::OnNewDocument()
{
    if (!CDocument::OnNewDocument())
        return false;
    SetTitle(QStringLiteral("Veskora"));
    FreeXml();
    return CheckRuntime();
}

bool CQuorvelDoc::OnOpenDocument(const QString &path)
{
    return FailsCleanlyOutOfMemory([&] { return OpenFile(path); });
}

bool CQuorvelDoc::OpenFile(const QString &path)
{
    SetTitle(QStringLiteral("Veskora"));
    FreeXml();
    if (!CheckRuntime())
        return false;

    KsStringRef error = nullptr;
    CKsRef list;
    {
        const CKsFileURL file(path);
        CKsRef stream(file.url ? g_ks.KsReadStreamCreateWithFile(nullptr, file.url.get()) : nullptr);
        if (!stream || !g_ks.KsReadStreamOpen(stream.get())) {
            tell(LoadResString(IDS_NO_DICTIONARY));
            return false;
        }
        list.reset(g_ks.KsPropertyListCreateFromStream(nullptr, stream.get(), 0, 2, &m_nFormat, &error));
        g_ks.KsReadStreamClose(stream.get());
    }
    CKsRef errorRef(error);
    if (errorRef) {
        // A message that cannot be shown whole is no use to the user.
        tell(KsErrorText(errorRef.get()).value_or(LoadResString(IDS_NOT_A_PLIST)));
        return false;
    }
    if (!g_ks.KsPropertyListIsValid(list.get(), m_nFormat)) {
        tell(LoadResString(IDS_NOT_A_PLIST));
        return false;
    }
    CKsRef xml(g_ks.KsPropertyListCreateXMLData(nullptr, list.get()));
    // The list is not needed once its text exists; gone before the copy
    // below, the two never take memory at the same time.
    list.reset();
    if (!xml) {
        tell(LoadResString(IDS_NO_XML_FORM));
        return false;
    }
    const int32_t count = g_ks.KsDataGetLength(xml.get());
    const uint8_t *bytes = g_ks.KsDataGetBytePtr(xml.get());
    if (count > 0 && bytes) {
        m_pszXml = static_cast<char *>(std::malloc(size_t(count) + 1));
        if (!m_pszXml) {
            // An open that kept no text would claim the file and show none.
            TellOutOfMemory();
            return false;
        }
        std::memcpy(m_pszXml, bytes, size_t(count));
        m_pszXml[count] = '\0';
    }
    SetModifiedFlag(false);
    return true;
}

bool CQuorvelDoc::OnSaveDocument(const QString &path)
{
    // The text saved is the editor's, as it is now; m_pszXml keeps what was
    // opened.
    auto *container = dynamic_cast<CQuorvelView *>(GetFirstView());
    CXmlView *xmlView = container ? container->GetXmlView() : nullptr;
    if (!xmlView)
        return false;
    if (!CheckRuntime())
        return false;
    CScintillaWnd *editor = xmlView->GetEditor();

    // The runtime reads the text where the editor keeps it, on a thread of
    // its own, while the window stays alive; nothing may change the text
    // meanwhile.
    editor->SetReadOnly(true);
    const std::string_view text = editor->TextInPlace();
    const CKsFileURL file(path);
    SaveOutcome outcome;
    const bool ran = FailsCleanlyOutOfMemory([&] {
        RunInBackground(LoadResString(IDS_SAVING), [&](CBackgroundProgress &progress) {
            outcome = WriteList(text, file, m_nFormat, progress);
        });
        return true;
    });
    editor->SetReadOnly(false);
    if (!ran)
        return false;

    switch (outcome.result) {
    case SaveResult::Written:
        break;
    case SaveResult::Refused:
        // Validation comes first: a text the runtime does not accept never
        // reaches the file.
        tell(outcome.error.value_or(LoadResString(IDS_NOT_A_PLIST)));
        return false;
    case SaveResult::NotOpened:
        tell(LoadResString(IDS_CANT_OPEN_FOR_WRITE));
        return false;
    case SaveResult::NotWritten:
        tell(LoadResString(IDS_CANT_WRITE) +
             (outcome.error ? QStringLiteral("\n\n") + *outcome.error : QString()));
        return false;
    case SaveResult::Cancelled:
        return false;
    }
    // What is on disk now is what the editor holds.
    SetModifiedFlag(false);
    editor->SetSavePoint();
    return true;
}
