#include "WinApp.h"

#include "CommandLineInfo.h"
#include "DocTemplate.h"
#include "Document.h"
#include "Folders.h"
#include "FrameWnd.h"
#include "FrameworkIds.h"
#include "Profile.h"
#include "ResourceManager.h"
#include "ShellRegistration.h"
#include "UserPrompt.h"

#include <QApplication>
#include <QFileInfo>

namespace {
CWinApp *g_app = nullptr;
}

CWinApp *AfxGetApp()
{
    return g_app;
}

CWinApp::CWinApp()
{
    g_app = this;
    OnCommand(ID_FILE_NEW, [this] { OnFileNew(); });
    OnCommand(ID_FILE_OPEN, [this] { OnFileOpen(); });
    OnCommand(ID_APP_EXIT, [this] { OnAppExit(); });
    OnCommandRange(ID_FILE_MRU_FILE1, ID_FILE_MRU_LAST, [this](unsigned id) { OnOpenRecentFile(id); });
    OnUpdateCommandRange(ID_FILE_MRU_FILE1, ID_FILE_MRU_LAST, [this](CCmdUI &ui) {
        ui.Enable(m_pRecentFileList && int(ui.m_nID - ID_FILE_MRU_FILE1) < m_pRecentFileList->GetCount());
    });
}

CWinApp::~CWinApp()
{
    m_pDocTemplate.reset();
    if (g_app == this)
        g_app = nullptr;
}

bool CWinApp::InitInstance()
{
    return true;
}

int CWinApp::ExitInstance()
{
    SaveStdProfileSettings();
    if (m_pDocTemplate)
        m_pDocTemplate->CloseAllDocuments();
    if (m_pProfile)
        m_pProfile->Sync();
    return 0;
}

int CWinApp::Run()
{
    if (m_pszAppName.isEmpty())
        m_pszAppName = LoadResString(AFX_IDS_APP_TITLE);
    if (m_arguments.isEmpty() && QCoreApplication::instance())
        m_arguments = QCoreApplication::arguments().mid(1);
    if (!InitInstance()) {
        if (m_pDocTemplate)
            m_pDocTemplate->CloseAllDocuments();
        return m_nExitCode;
    }
    int status = QApplication::exec();
    ExitInstance();
    return status;
}

void CWinApp::SetRegistryKey(const QString &company)
{
    m_pszRegistryKey = company;
    if (m_pszProfileName.isEmpty())
        m_pszProfileName = m_pszAppName.isEmpty() ? LoadResString(AFX_IDS_APP_TITLE) : m_pszAppName;
    m_pProfile = std::make_unique<CProfile>(m_pszRegistryKey, m_pszProfileName);
}

QString CWinApp::GetProfileString(const QString &section, const QString &entry, const QString &fallback) const
{
    return m_pProfile ? m_pProfile->GetString(section, entry, fallback) : fallback;
}

int CWinApp::GetProfileInt(const QString &section, const QString &entry, int fallback) const
{
    return m_pProfile ? m_pProfile->GetInt(section, entry, fallback) : fallback;
}

QByteArray CWinApp::GetProfileBinary(const QString &section, const QString &entry) const
{
    return m_pProfile ? m_pProfile->GetBinary(section, entry) : QByteArray();
}

bool CWinApp::WriteProfileString(const QString &section, const QString &entry, const QString &value)
{
    return m_pProfile && m_pProfile->WriteString(section, entry, value);
}

bool CWinApp::WriteProfileInt(const QString &section, const QString &entry, int value)
{
    return m_pProfile && m_pProfile->WriteInt(section, entry, value);
}

bool CWinApp::WriteProfileBinary(const QString &section, const QString &entry, const QByteArray &value)
{
    return m_pProfile && m_pProfile->WriteBinary(section, entry, value);
}

void CWinApp::LoadStdProfileSettings(int maxMRU)
{
    if (maxMRU > 0) {
        m_pRecentFileList = std::make_unique<CRecentFileList>(maxMRU, QStringLiteral("Recent File List"),
                                                              QStringLiteral("File%d"));
        if (m_pProfile)
            m_pRecentFileList->ReadList(*m_pProfile);
    }
    m_nNumPreviewPages = GetProfileInt(QStringLiteral("Settings"), QStringLiteral("PreviewPages"), 0);
}

void CWinApp::SaveStdProfileSettings()
{
    if (!m_pProfile)
        return;
    if (m_pRecentFileList)
        m_pRecentFileList->WriteList(*m_pProfile);
    if (m_nNumPreviewPages != 0)
        WriteProfileInt(QStringLiteral("Settings"), QStringLiteral("PreviewPages"), m_nNumPreviewPages);
}

void CWinApp::AddToRecentFileList(const QString &path)
{
    if (m_pRecentFileList)
        m_pRecentFileList->Add(path);
}

void CWinApp::AddDocTemplate(std::unique_ptr<CSingleDocTemplate> docTemplate)
{
    m_pDocTemplate = std::move(docTemplate);
}

void CWinApp::ParseCommandLine(CCommandLineInfo &info) const
{
    info.Parse(m_arguments);
}

bool CWinApp::ProcessShellCommand(CCommandLineInfo &info)
{
    switch (info.m_nShellCommand) {
    case CCommandLineInfo::FileNew:
        OnFileNew();
        return m_pMainWnd != nullptr;
    case CCommandLineInfo::FileOpen:
        return OpenDocumentFile(info.m_strFileName) != nullptr;
    case CCommandLineInfo::AppRegister:
        m_nExitCode = RegisterShellFileTypes(true) ? 0 : 1;
        return false;  // registered; the program ends here
    case CCommandLineInfo::AppUnregister:
        m_nExitCode = UnregisterShellFileTypes() ? 0 : 1;
        return false;
    case CCommandLineInfo::FileNothing:
        return true;
    }
    return false;
}

CDocument *CWinApp::OpenDocumentFile(const QString &path)
{
    return m_pDocTemplate ? m_pDocTemplate->OpenDocumentFile(path) : nullptr;
}

void CWinApp::EnableShellOpen()
{
    // Files handed over by the desktop arrive on the command line; there is
    // no conversation with a running instance to prepare.
}

static CShellFileType shellFileType(const CSingleDocTemplate &t, const QString &appName)
{
    CShellFileType type;
    QString id;
    t.GetDocString(id, CSingleDocTemplate::regFileTypeId);
    t.GetDocString(type.description, CSingleDocTemplate::regFileTypeName);
    t.GetDocString(type.extension, CSingleDocTemplate::filterExt);
    type.mimeType = QStringLiteral("application/x-") + id.toLower();
    type.appName = appName;
    type.desktopId = QFileInfo(ModuleFileName()).completeBaseName() + QStringLiteral(".desktop");
    type.executable = ModuleFileName();
    return type;
}

bool CWinApp::RegisterShellFileTypes(bool)
{
    if (!m_pDocTemplate)
        return false;
    return RegisterShellFileType(shellFileType(*m_pDocTemplate, m_pszAppName));
}

bool CWinApp::UnregisterShellFileTypes()
{
    if (!m_pDocTemplate)
        return false;
    return UnregisterShellFileType(shellFileType(*m_pDocTemplate, m_pszAppName));
}

void CWinApp::OnFileNew()
{
    if (m_pDocTemplate)
        m_pDocTemplate->OpenDocumentFile(QString());
}

void CWinApp::OnFileOpen()
{
    if (!m_pDocTemplate)
        return;
    QString filter = m_pDocTemplate->FileDialogFilter();
    const QString all = LoadResString(AFX_IDS_ALLFILTER);
    if (!all.isEmpty())
        filter += (filter.isEmpty() ? QString() : QStringLiteral(";;")) + all;
    const QString path = UserPrompt().GetOpenFileName(LoadResString(AFX_IDS_OPENFILE), filter);
    if (!path.isEmpty())
        OpenDocumentFile(path);
}

void CWinApp::OnOpenRecentFile(unsigned id)
{
    if (!m_pRecentFileList)
        return;
    const int index = int(id - ID_FILE_MRU_FILE1);
    const QString path = (*m_pRecentFileList)[index];
    if (path.isEmpty())
        return;
    // A file that no longer opens leaves the list.
    if (!OpenDocumentFile(path))
        m_pRecentFileList->Remove(index);
}

void CWinApp::OnAppExit()
{
    if (m_pMainWnd)
        m_pMainWnd->close();
}
