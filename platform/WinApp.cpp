/*
 * Runs the application from start to exit: Run calls InitInstance, then the event loop, then
 * ExitInstance. The command line is answered in the terminal, handed to an already running copy,
 * or carried out here, and m_nExitCode holds the result when the program ends without its event
 * loop. Documents are opened through the single template, whether the request comes from a menu,
 * the recent list, the command line or another copy. Settings pass through m_pProfile, which
 * SetRegistryKey creates, so that call has to precede LoadStdProfileSettings; likewise
 * EnableShellOpen has to precede ProcessShellCommand for a hand-over to happen.
 */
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
#include "View.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimer>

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
    OnCommand(ID_FILE_PRINT_SETUP, [this] { m_printSetup.OnFilePrintSetup(); });
    OnCommandRange(ID_FILE_MRU_FILE1, ID_FILE_MRU_LAST, [this](unsigned id) { OnOpenRecentFile(id); });
    OnUpdateCommandRange(ID_FILE_MRU_FILE1, ID_FILE_MRU_LAST, [this](CCmdUI &ui) {
        // An entry is enabled only while its position lies inside the list: with two files the
        // third id gives 2 < 2 and stays disabled.
        ui.Enable(m_pRecentFileList && int(ui.m_nID - ID_FILE_MRU_FILE1) < m_pRecentFileList->GetCount());
    });
}

CWinApp::~CWinApp()
{
    WaitForShellCacheUpdates();
    m_pDocTemplate.reset();
    // A CWinApp constructed later may have taken the global over; only this object's own entry is
    // cleared.
    if (g_app == this)
        g_app = nullptr;
}

bool CWinApp::InitInstance()
{
    return true;
}

int CWinApp::ExitInstance()
{
    m_afterFirstPaint.RunNow();
    // No more files are taken once the program is on its way out.
    m_pInstanceChannel.reset();
    // The settings are saved while the documents are still open, and the Sync below comes last so
    // that it also covers values written while they close.
    SaveStdProfileSettings();
    if (m_pDocTemplate)
        m_pDocTemplate->CloseAllDocuments();
    if (m_pProfile)
        m_pProfile->Sync();
    return 0;
}

int CWinApp::Run()
{
    // Settled before InitInstance, so that calls made from there, such as SetRegistryKey, find a
    // name.
    if (m_pszAppName.isEmpty())
        m_pszAppName = LoadResString(AFX_IDS_APP_TITLE);
    // Arguments set beforehand are kept; otherwise the program's own name is dropped, so "app
    // a.plist" leaves just a.plist.
    if (m_arguments.isEmpty() && QCoreApplication::instance())
        m_arguments = QCoreApplication::arguments().mid(1);
    // False means the program ends without an event loop. ExitInstance is skipped, so this path
    // does not save the standard settings, and the exit code is whatever was left in m_nExitCode.
    if (!InitInstance()) {
        m_afterFirstPaint.RunNow();
        m_pInstanceChannel.reset();
        if (m_pDocTemplate)
            m_pDocTemplate->CloseAllDocuments();
        // While Qt is still there to wait with.
        WaitForShellCacheUpdates();
        return m_nExitCode;
    }
    int status = QApplication::exec();
    ExitInstance();
    WaitForShellCacheUpdates();
    return status;
}

void CWinApp::SetRegistryKey(const QString &company)
{
    m_pszRegistryKey = company;
    // The profile name is settled once: one that is already set wins over the application name,
    // and a later call keeps it.
    if (m_pszProfileName.isEmpty())
        m_pszProfileName = m_pszAppName.isEmpty() ? LoadResString(AFX_IDS_APP_TITLE) : m_pszAppName;
    m_pProfile = std::make_unique<CProfile>(m_pszRegistryKey, m_pszProfileName);
}

QString CWinApp::GetProfileString(const QString &section, const QString &entry, const QString &fallback) const
{
    // Without a profile the readers hand back the fallback and the writers below return false.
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
    // 0 stands for not stored, and SaveStdProfileSettings skips it on the way out.
    m_nNumPreviewPages = GetProfileInt(QStringLiteral("Settings"), QStringLiteral("PreviewPages"), 0);
    m_printSetup.Load(m_pProfile.get());
}

void CWinApp::SaveStdProfileSettings()
{
    if (!m_pProfile)
        return;
    if (m_pRecentFileList) {
        // Another copy of the program may have written its list since this
        // one read it: both lists' news are kept, neither overwrites the other.
        m_pProfile->Sync();
        // A second list with the same size and keys reads what is stored now. It has to come after
        // the Sync, or the other copy's entries could be missed.
        CRecentFileList stored(m_pRecentFileList->GetSize(), QStringLiteral("Recent File List"), QStringLiteral("File%d"));
        stored.ReadList(*m_pProfile);
        m_pRecentFileList->MergeWith(stored.Files());
        m_pRecentFileList->WriteList(*m_pProfile);
    }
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
    // Ownership passes to the application, and a template added earlier is destroyed: there is one
    // at a time.
    m_pDocTemplate = std::move(docTemplate);
}

void CWinApp::ParseCommandLine(CCommandLineInfo &info) const
{
    info.Parse(m_arguments);
}

bool CWinApp::AnswerCommandLine(const CCommandLineInfo &info)
{
    // A parse error is checked first, so it ends the run with code 2 even when the line also asks
    // for help.
    if (!info.m_strError.isEmpty()) {
        UserPrompt().WriteToTerminal(LoadResString(IDS_UNKNOWN_SWITCH).arg(info.m_strError), true);
        m_nExitCode = 2;
        return false;
    }
    switch (info.m_nShellCommand) {
    case CCommandLineInfo::AppHelp:
        UserPrompt().WriteToTerminal(LoadResString(IDS_COMMAND_LINE_USAGE).arg(QFileInfo(ModuleFileName()).fileName()),
                                     false);
        break;
    case CCommandLineInfo::AppVersion:
        UserPrompt().WriteToTerminal(m_pszAppName + QLatin1Char(' ') + QCoreApplication::applicationVersion(), false);
        break;
    default:
        return true;
    }
    m_nExitCode = 0;
    return false;
}

// Returns true when the program should go on to its event loop and false when it should end.
// Answered, handed-over, print and registration commands set m_nExitCode before they end the run.
// Answering comes before handing over, so help and errors are not passed to a running copy.
bool CWinApp::ProcessShellCommand(CCommandLineInfo &info)
{
    if (!AnswerCommandLine(info))
        return false;
    if (info.MayHandOver() && HandOverToRunningInstance(info)) {
        m_nExitCode = 0;
        return false;  // the running program has it; this one ends here
    }
    switch (info.m_nShellCommand) {
    case CCommandLineInfo::FileNew:
        OnFileNew();
        // OnFileNew returns nothing, so the main window's existence tells whether it worked.
        return m_pMainWnd != nullptr;
    case CCommandLineInfo::FileOpen:
        return OpenDocumentFile(info.m_strFileName) != nullptr;
    case CCommandLineInfo::FilePrint:
    case CCommandLineInfo::FilePrintTo:
        m_nExitCode = PrintFromCommandLine(info) ? 0 : 1;
        return false;  // printed or not, the program ends without its window
    case CCommandLineInfo::AppRegister:
        m_nExitCode = RegisterShellFileTypes(true) ? 0 : 1;
        return false;  // registered; the program ends here
    case CCommandLineInfo::AppUnregister:
        m_nExitCode = UnregisterShellFileTypes() ? 0 : 1;
        return false;
    case CCommandLineInfo::AppHelp:
    case CCommandLineInfo::AppVersion:
    case CCommandLineInfo::FileNothing:
        return true;
    }
    return false;
}

CDocument *CWinApp::OpenDocumentFile(const QString &path)
{
    return m_pDocTemplate ? m_pDocTemplate->OpenDocumentFile(path) : nullptr;
}

bool CWinApp::PrintFromCommandLine(const CCommandLineInfo &info)
{
    // No window is shown: why the print failed goes to the terminal.
    CTerminalMessages toTerminal;
    if (info.m_strFileName.isEmpty()) {
        AfxMessageBox(LoadResString(IDS_PRINT_NO_FILE), MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    // The printer has to be selected before PrintDirect, which starts from the application's print
    // setup.
    if (info.m_nShellCommand == CCommandLineInfo::FilePrintTo)
        m_printSetup.SelectPrinter(info.m_strPrinterName);
    // The open tells the user why a file did not open.
    if (!m_pDocTemplate || !m_pDocTemplate->OpenDocumentFile(info.m_strFileName, false))
        return false;
    // Looked up only after the open; with no window or no active view the print counts as failed.
    CView *view = m_pMainWnd ? m_pMainWnd->GetActiveView() : nullptr;
    return view && view->PrintDirect();
}

void CWinApp::EnableShellOpen()
{
    const QString program = m_pszAppName.isEmpty() ? LoadResString(AFX_IDS_APP_TITLE) : m_pszAppName;
    m_pInstanceChannel = std::make_unique<CInstanceChannel>(CInstanceChannel::ServerNameFor(program));
    m_pInstanceChannel->onRequest = [this](const CInstanceRequest &request) { OnShellRequest(request); };
}

bool CWinApp::HandOverToRunningInstance(const CCommandLineInfo &info)
{
    if (!m_pInstanceChannel)
        return false;
    CInstanceRequest request;
    if (info.m_nShellCommand == CCommandLineInfo::FileOpen) {
        request.kind = CInstanceRequest::Open;
        // The running program has its own working folder.
        request.path = QDir::cleanPath(QFileInfo(info.m_strFileName).absoluteFilePath());
    }
    // A request other than Open carries no path and only brings the running window forward. Any
    // claim result but HandedOver leaves this process to do the work itself.
    return m_pInstanceChannel->ClaimOrHandOver(request) == CInstanceChannel::Claim::HandedOver;
}

void CWinApp::OnShellRequest(const CInstanceRequest &request)
{
    // Queued first, so files that arrive during a slow open are kept in order.
    m_shellRequests.push_back(request);
    // Not inside the socket's notification: the open may ask the user.
    QTimer::singleShot(0, m_pMainWnd, [this] { ServeShellRequests(); });
}

void CWinApp::ServeShellRequests()
{
    if (m_bServingShellRequests)
        return;  // the loop below picks it up once the current open is done
    // A dialog the user has open is answered first; the file waits for it.
    if (QApplication::activeModalWidget()) {
        QTimer::singleShot(250, m_pMainWnd, [this] { ServeShellRequests(); });
        return;
    }
    // Opening a file can show a dialog whose event loop fires this timer again; the flag stops a
    // second loop from starting inside the first.
    m_bServingShellRequests = true;
    while (!m_shellRequests.empty()) {
        // Copied and removed before the open, because the open may let new requests into the
        // queue.
        const CInstanceRequest request = m_shellRequests.front();
        m_shellRequests.pop_front();
        BringMainWindowForward();
        if (request.kind == CInstanceRequest::Open)
            OpenDocumentFile(request.path);
    }
    m_bServingShellRequests = false;
}

void CWinApp::BringMainWindowForward()
{
    if (!m_pMainWnd)
        return;
    // Only the minimised bit is cleared, so a maximised window comes back maximised.
    m_pMainWnd->setWindowState(m_pMainWnd->windowState() & ~Qt::WindowMinimized);
    m_pMainWnd->show();
    m_pMainWnd->raise();
    m_pMainWnd->activateWindow();
}

static CShellFileType shellFileType(const CSingleDocTemplate &t, const QString &appName)
{
    CShellFileType type;
    QString id;
    t.GetDocString(id, CSingleDocTemplate::regFileTypeId);
    t.GetDocString(type.description, CSingleDocTemplate::regFileTypeName);
    t.GetDocString(type.extension, CSingleDocTemplate::filterExt);
    // An id of Foo.Document becomes application/x-foo.document.
    type.mimeType = QStringLiteral("application/x-") + id.toLower();
    type.appName = appName;
    // Drops the folder and the last extension: /usr/bin/app gives app.desktop, and app-1.2 gives
    // app-1.desktop.
    type.desktopId = QFileInfo(ModuleFileName()).completeBaseName() + QStringLiteral(".desktop");
    type.executable = ModuleFileName();
    return type;
}

bool CWinApp::RegisterShellFileTypes(bool compat)
{
    if (!m_pDocTemplate)
        return false;
    // The start goes on while the desktop rebuilds its caches; --register
    // (compat) ends only once they are in place.
    return RegisterShellFileType(shellFileType(*m_pDocTemplate, m_pszAppName), compat);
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

// The framework's all-files filter names "*.*", every file on its
// platform; here that pattern would hide every file without a dot.
static QString allFilesFilter()
{
    QString all = LoadResString(AFX_IDS_ALLFILTER);
    all.replace(QLatin1String("(*.*)"), QLatin1String("(*)"));
    return all;
}

void CWinApp::OnFileOpen()
{
    if (!m_pDocTemplate)
        return;
    QString filter = m_pDocTemplate->FileDialogFilter();
    const QString all = allFilesFilter();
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
    // A file that no longer opens leaves the list; one the user did not
    // get to open (cancelled at the save prompt) stays.
    bool cancelled = false;
    // The order of the tests matters: with no template nothing was tried, so the entry stays, and
    // cancelled is read only after the open had its chance to set it.
    if (m_pDocTemplate && !m_pDocTemplate->OpenDocumentFile(path, true, &cancelled) && !cancelled)
        m_pRecentFileList->Remove(index);
}

void CWinApp::OnAppExit()
{
    // Asks the window to close instead of quitting outright, so its close handling can still
    // refuse.
    if (m_pMainWnd)
        m_pMainWnd->close();
}
