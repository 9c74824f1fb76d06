#include "AppHarness.h"

#include "DocTemplate.h"
#include "MainFrame.h"
#include "QuorvelDoc.h"

#include <QCoreApplication>

CAppHarness::CAppHarness(const QStringList &arguments) : app(std::make_unique<CQuorvelApp>())
{
    app->m_arguments = arguments;
    app->m_pszAppName = QStringLiteral("Quorvel");
    started = app->InitInstance();
    ProcessEvents();
}

CAppHarness::~CAppHarness()
{
    if (started)
        app->ExitInstance();
    else if (app->GetDocTemplate())
        app->GetDocTemplate()->CloseAllDocuments();
    app.reset();
}

CQuorvelDoc *CAppHarness::Doc() const
{
    return app->GetDocTemplate() ? dynamic_cast<CQuorvelDoc *>(app->GetDocTemplate()->GetDocument()) : nullptr;
}

CMainFrame *CAppHarness::Frame() const
{
    return dynamic_cast<CMainFrame *>(app->m_pMainWnd);
}

bool CAppHarness::IsEnabled(unsigned id) const
{
    return Frame() && Frame()->UpdateCommand(id).m_bEnabled;
}

void CAppHarness::ProcessEvents()
{
    QCoreApplication::processEvents();
}
