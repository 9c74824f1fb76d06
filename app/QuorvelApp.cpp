#include "QuorvelApp.h"

#include "AboutDlg.h"
#include "CommandLineInfo.h"
#include "DocTemplate.h"
#include "Folders.h"
#include "MainFrame.h"
#include "QuorvelDoc.h"
#include "QuorvelView.h"
#include "ResourceManager.h"
#include "ScintillaClasses.h"
#include "resource.h"

#include <QFileInfo>

CQuorvelApp::CQuorvelApp()
{
    OnCommand(ID_APP_ABOUT, [this] { CAboutDlg(m_pMainWnd).DoModal(); });
}

bool CQuorvelApp::InitInstance()
{
    // 1. OLE: nothing on this platform needs it; the step succeeds.
    // 2. The optional translation; without one the built-in texts stay.
    LoadLanguageFile(QStringLiteral("Quorvel"));
    // 3. Control containment: there are no embedded controls to host.
    // 4. DPI awareness: Qt scales for the screen by itself.
    // 5. Settings key.
    SetRegistryKey(QStringLiteral("Marbrook"));
    // 6. Recent files and the preview page count.
    LoadStdProfileSettings(4);
    // 7. The editing component, before any editor window is made.
    Scintilla_RegisterClasses();
    // 8. The one document template.
    AddDocTemplate(std::make_unique<CSingleDocTemplate>(IDR_MAINFRAME, RUNTIME_CLASS(CQuorvelDoc),
                                                        RUNTIME_CLASS(CMainFrame), RUNTIME_CLASS(CQuorvelView)));
    // 9, 10. The desktop learns of the file type at every start.
    EnableShellOpen();
    RegisterShellFileTypes(false);
    // 11. The command line: a new document or the named file.
    CCommandLineInfo info;
    ParseCommandLine(info);
    if (!ProcessShellCommand(info))
        return false;
    // 12. Dropped files open in turn.
    m_pMainWnd->DragAcceptFiles(true);
    // 13. Shown where it was left.
    if (auto *frame = dynamic_cast<CMainFrame *>(m_pMainWnd))
        frame->ShowWithSavedPlacement(m_nCmdShow);
    m_pMainWnd->update();
    return true;
}

bool CQuorvelApp::LoadLanguageFile(const QString &stem)
{
    const QString program = ModuleFileName();
    const int slash = int(program.lastIndexOf(QLatin1Char('/')));
    const QString path = (slash > 0 ? program.left(slash + 1) : QString()) + stem + QStringLiteral(".lng");
    if (!QFileInfo::exists(path))
        return false;
    // The XML reader is part of the program here, so the translation can
    // always be read when the file is there.
    auto translation = std::make_unique<CResourceManager>();
    if (!translation->LoadFile(path))
        return false;
    SetTranslation(std::move(translation));
    return true;
}
