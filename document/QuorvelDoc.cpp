#include "QuorvelDoc.h"

#include "KestruneRef.h"
#include "UserPrompt.h"
#include "resource.h"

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
}

CQuorvelDoc::~CQuorvelDoc()
{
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
        CKsRef string = KsPathString(path);
        CKsRef url(string ? g_ks.KsURLCreateWithFileSystemPath(nullptr, string.get(), kPathStyle, false) : nullptr);
        CKsRef stream(url ? g_ks.KsReadStreamCreateWithFile(nullptr, url.get()) : nullptr);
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

bool CQuorvelDoc::OnSaveDocument(const QString &)
{
    // Saving needs the editor's text; until the editor exists there is
    // nothing to save from.
    return false;
}
