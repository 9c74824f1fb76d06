/*
 * Runs the whole program inside a benchmark process, with a scripted prompt in place of the user.
 * PrepareEnvironment comes first, before the QApplication is made, since Qt picks its platform
 * then; Start follows, and only then can files be opened and saved. Opening goes through the
 * frame's own menu command, which gets its path from the one shared prompt.
 */
#include "ProgramSession.h"

#include "DocTemplate.h"
#include "FrameWnd.h"
#include "FrameworkIds.h"
#include "QuorvelDoc.h"
#include "QuorvelView.h"
#include "ResourceManager.h"
#include "ScintillaWnd.h"
#include "UserPrompt.h"
#include "XmlView.h"
#include "resources.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>

namespace {

// A save that has not finished by then has failed.
constexpr int kSaveTimeoutMs = 10 * 60 * 1000;

class CBenchPrompt : public CUserPrompt {
public:
    int MessageBox(const QString &text, const QString &, unsigned) override
    {
        // Nobody is there to answer, so a message ends the run with status 2 instead of leaving it
        // waiting.
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
        std::exit(2);
    }
    QString GetOpenFileName(const QString &, const QString &) override { return m_strOpen; }

    QString m_strOpen;
};

CBenchPrompt &prompt()
{
    // Built on first use and kept until the process ends, so the pointer given to SetUserPrompt
    // outlives the session.
    static CBenchPrompt instance;
    return instance;
}

} // namespace

void CProgramSession::PrepareEnvironment(const QTemporaryDir &home)
{
    setenv("XDG_CONFIG_HOME", qPrintable(home.filePath(QStringLiteral("config"))), 1);
    setenv("XDG_DATA_HOME", qPrintable(home.filePath(QStringLiteral("data"))), 1);
    setenv("XDG_STATE_HOME", qPrintable(home.filePath(QStringLiteral("state"))), 1);
    // The one-instance socket lives in the runtime folder: a folder of its
    // own keeps a program started elsewhere (a test, the user's) from
    // taking this run's open over.
    const QString runtime = home.filePath(QStringLiteral("runtime"));
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    setenv("XDG_RUNTIME_DIR", qPrintable(runtime), 1);
    // The last argument 0 keeps a platform already set in the environment; the folders above are
    // replaced regardless.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
}

CProgramSession::CProgramSession() = default;

CProgramSession::~CProgramSession()
{
    // Only a start that succeeded is undone, and the prompt stays in place until ExitInstance has
    // returned.
    if (m_bStarted)
        m_app.ExitInstance();
    SetUserPrompt(nullptr);
}

bool CProgramSession::Start()
{
    SetBuiltinResourcePath(BuiltinResourcePath());
    // Set before InitInstance, so that a message during start-up already reaches the scripted
    // prompt.
    SetUserPrompt(&prompt());
    m_app.m_arguments = {};
    m_bStarted = m_app.InitInstance();
    if (!m_bStarted)
        return false;
    m_app.m_pMainWnd->resize(1000, 700);
    QApplication::processEvents();
    return true;
}

void CProgramSession::AnswerOpenDialog(const QString &path)
{
    prompt().m_strOpen = path;
}

bool CProgramSession::Open(const QString &path)
{
    prompt().m_strOpen = path;
    Frame()->SendCommand(ID_FILE_OPEN);
    prompt().m_strOpen.clear();
    // Compared as files, not as strings, so a relative path matches the absolute one of the same
    // file.
    return Document() && QFileInfo(Document()->GetPathName()) == QFileInfo(path);
}

bool CProgramSession::Save()
{
    CQuorvelDoc *doc = Document();
    if (!doc || !Frame()->SendCommand(ID_FILE_SAVE))
        return false;
    // The save may finish in the background; it is done when the document
    // says what is on disk is what the editor holds.
    const QDeadlineTimer deadline(kSaveTimeoutMs);
    while (doc->IsModified() && !deadline.hasExpired())
        QApplication::processEvents();
    // Asks the document, not the clock: a save that ends in the last pass still counts.
    return !doc->IsModified();
}

CFrameWnd *CProgramSession::Frame() const
{
    return m_app.m_pMainWnd;
}

CQuorvelDoc *CProgramSession::Document() const
{
    return m_app.GetDocTemplate() ? dynamic_cast<CQuorvelDoc *>(m_app.GetDocTemplate()->GetDocument()) : nullptr;
}

// Null as long as the document, its view or the XML view is not there.
QsciScintillaBase *CProgramSession::Editor() const
{
    CQuorvelDoc *doc = Document();
    auto *container = doc ? dynamic_cast<CQuorvelView *>(doc->GetFirstView()) : nullptr;
    CXmlView *view = container ? container->GetXmlView() : nullptr;
    return view ? view->GetEditor()->Editor() : nullptr;
}
