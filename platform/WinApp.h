#pragma once
// The framework's application object: start-up, the message loop, the
// profile, the recent-file list, the document template and the standard
// file commands (new, open, recent files, exit).
#include "AfterFirstPaint.h"
#include "CmdTarget.h"
#include "InstanceChannel.h"
#include "PrintSetup.h"
#include "RecentFileList.h"

#include <QString>
#include <QStringList>
#include <deque>
#include <memory>

class CCommandLineInfo;
class CDocument;
class CFrameWnd;
class CProfile;
class CSingleDocTemplate;

class CWinApp : public CCmdTarget {
public:
    CWinApp();
    ~CWinApp() override;

    virtual bool InitInstance();
    virtual int ExitInstance();
    // Start-up, the message loop and exit; returns the exit status.
    int Run();

    // Settings under HKCU\Software\<company>\<application>.
    void SetRegistryKey(const QString &company);
    CProfile *Profile() const { return m_pProfile.get(); }
    QString GetProfileString(const QString &section, const QString &entry, const QString &fallback = {}) const;
    int GetProfileInt(const QString &section, const QString &entry, int fallback) const;
    QByteArray GetProfileBinary(const QString &section, const QString &entry) const;
    bool WriteProfileString(const QString &section, const QString &entry, const QString &value);
    bool WriteProfileInt(const QString &section, const QString &entry, int value);
    bool WriteProfileBinary(const QString &section, const QString &entry, const QByteArray &value);

    // Reads the recent-file list (maxMRU entries) and the preview page count.
    void LoadStdProfileSettings(int maxMRU);
    void SaveStdProfileSettings();
    CRecentFileList *GetRecentFileList() const { return m_pRecentFileList.get(); }
    virtual void AddToRecentFileList(const QString &path);

    void AddDocTemplate(std::unique_ptr<CSingleDocTemplate> docTemplate);
    CSingleDocTemplate *GetDocTemplate() const { return m_pDocTemplate.get(); }

    void ParseCommandLine(CCommandLineInfo &info) const;
    // What the command line can have answered before anything is made: the
    // usage, the version (stdout, status 0) or its mistake (stderr, status
    // 2). False when it was, and the run ends here.
    bool AnswerCommandLine(const CCommandLineInfo &info);
    bool ProcessShellCommand(CCommandLineInfo &info);
    virtual CDocument *OpenDocumentFile(const QString &path);

    // Files opened from the desktop go to the program that already runs:
    // once this is called, ProcessShellCommand hands a plain start or open
    // to a running program, or else this one takes what later starts hand
    // over.
    void EnableShellOpen();
    // What a later start handed over: the window comes forward and the
    // file opens the ordinary way, save prompt first.
    void OnShellRequest(const CInstanceRequest &request);
    // Raises and activates the main window, restored if minimised.
    void BringMainWindowForward();
    CInstanceChannel *InstanceChannel() const { return m_pInstanceChannel.get(); }

    // The printer and page of this run (print setup, print dialog, -pt).
    CPrintSetup &PrintSetup() { return m_printSetup; }

    // The desktop's file-type registration for the template's type.
    bool RegisterShellFileTypes(bool compat);
    // Start-up work the window's first drawing does not need runs after
    // it, or at the end of a run that ends first.
    CAfterFirstPaint &AfterFirstPaint() { return m_afterFirstPaint; }
    bool UnregisterShellFileTypes();

    void OnFileNew();
    void OnFileOpen();
    void OnOpenRecentFile(unsigned id);
    void OnAppExit();

    QString m_pszAppName;        // from the application-title string
    QString m_pszRegistryKey;    // the company key
    QString m_pszProfileName;    // the application key
    QStringList m_arguments;     // the command line after the program name
    CFrameWnd *m_pMainWnd = nullptr;
    int m_nCmdShow = 1;          // SW_SHOWNORMAL
    int m_nNumPreviewPages = 0;
    int m_nExitCode = 1;         // status when start-up fails

protected:
    // The print switches: open, print without a dialog, end.
    bool PrintFromCommandLine(const CCommandLineInfo &info);
    // A start that a running program took over.
    bool HandOverToRunningInstance(const CCommandLineInfo &info);
    void ServeShellRequests();

    std::unique_ptr<CProfile> m_pProfile;
    std::unique_ptr<CInstanceChannel> m_pInstanceChannel;
    std::deque<CInstanceRequest> m_shellRequests;
    bool m_bServingShellRequests = false;
    CPrintSetup m_printSetup;
    CAfterFirstPaint m_afterFirstPaint;
    std::unique_ptr<CRecentFileList> m_pRecentFileList;
    std::unique_ptr<CSingleDocTemplate> m_pDocTemplate;
};

// The one application object.
CWinApp *AfxGetApp();
