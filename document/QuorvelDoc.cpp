#include "QuorvelDoc.h"

#include "KestruneRef.h"
#include "QuorvelView.h"
#include "XmlView.h"
#include "UserPrompt.h"
#include "resource.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

IMPLEMENT_DYNCREATE(CQuorvelDoc)

namespace {
void tell(const QString &text)
{
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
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
        tell(QStringLiteral("DLL not installed."));
        return false;
    }
    if (!g_ks.Complete()) {
        tell(QStringLiteral("DLL error!"));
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
            tell(QStringLiteral("Error creating dictionary from given plist file."));
            return false;
        }
        list.reset(g_ks.KsPropertyListCreateFromStream(nullptr, stream.get(), 0, 2, &m_nFormat, &error));
        g_ks.KsReadStreamClose(stream.get());
    }
    CKsRef errorRef(error);
    if (errorRef) {
        // A message that cannot be shown whole is no use to the user.
        tell(KsErrorText(errorRef.get()).value_or(QStringLiteral("Not a valid plist file.")));
        return false;
    }
    if (!g_ks.KsPropertyListIsValid(list.get(), m_nFormat)) {
        tell(QStringLiteral("Not a valid plist file."));
        return false;
    }
    CKsRef xml(g_ks.KsPropertyListCreateXMLData(nullptr, list.get()));
    // The list is not needed once its text exists; gone before the copy
    // below, the two never take memory at the same time.
    list.reset();
    if (!xml) {
        tell(QStringLiteral("Can't turn plist file into XML format."));
        return false;
    }
    const int32_t count = g_ks.KsDataGetLength(xml.get());
    const uint8_t *bytes = g_ks.KsDataGetBytePtr(xml.get());
    if (count > 0 && bytes) {
        m_pszXml = static_cast<char *>(std::malloc(size_t(count) + 1));
        if (m_pszXml) {
            std::memcpy(m_pszXml, bytes, size_t(count));
            m_pszXml[count] = '\0';
        }
    }
    SetModifiedFlag(false);
    return true;
}

bool CQuorvelDoc::OnSaveDocument(const QString &path)
{
    // The text saved is the editor's, as it is now; m_pszXml keeps what was
    // opened.
    auto *container = dynamic_cast<CQuorvelView *>(GetFirstView());
    std::unique_ptr<char[]> text(container ? container->GetXmlText() : nullptr);
    if (!text)
        return false;
    if (!CheckRuntime())
        return false;

    // Validation first: a text the runtime does not accept never reaches
    // the file.
    CKsRef list;
    {
        const size_t length = std::strlen(text.get());
        if (length > size_t(INT32_MAX)) {
            tell(QStringLiteral("Not a valid plist file."));
            return false;
        }
        CKsRef data(g_ks.KsDataCreate(nullptr, reinterpret_cast<const uint8_t *>(text.get()), int32_t(length)));
        KsStringRef error = nullptr;
        if (data)
            list.reset(g_ks.KsPropertyListCreateFromXMLData(nullptr, data.get(), 0, &error));
        CKsRef errorRef(error);
        text.reset();
        if (errorRef) {
            tell(KsErrorText(errorRef.get()).value_or(QStringLiteral("Not a valid plist file.")));
            return false;
        }
        if (!list) {
            // Neither a list nor a reason: still nothing is written.
            tell(QStringLiteral("Not a valid plist file."));
            return false;
        }
    }

    const CKsFileURL file(path);
    CKsRef stream(file.url ? g_ks.KsWriteStreamCreateWithFile(nullptr, file.url.get()) : nullptr);
    if (!stream || !g_ks.KsWriteStreamOpen(stream.get())) {
        tell(QStringLiteral("Can't open file for write."));
        return false;
    }
    const int32_t written = g_ks.KsPropertyListWriteToStream(list.get(), stream.get(), m_nFormat, nullptr);
    g_ks.KsWriteStreamClose(stream.get());
    if (written < 0) {
        tell(QStringLiteral("Can't write to file."));
        return false;
    }
    // What is on disk now is what the editor holds.
    SetModifiedFlag(false);
    if (auto *xmlView = container->GetXmlView())
        xmlView->GetEditor()->SetSavePoint();
    return true;
}
