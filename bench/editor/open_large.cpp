// How long the editor takes to show a large list: from the open command to
// the text on screen, then to the view scrolled to the last line. Runs the
// real program objects on the offscreen platform.
//
//   open_large FILE [RUNS]
#include "DocTemplate.h"
#include "MainFrame.h"
#include "QuorvelApp.h"
#include "QuorvelDoc.h"
#include "QuorvelView.h"
#include "ResourceManager.h"
#include "ScintillaWnd.h"
#include "UserPrompt.h"
#include "XmlView.h"
#include "resources.h"

#include <Qsci/qsciscintillabase.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {
// Nothing may wait for a user here: any message ends the run.
class CBenchPrompt : public CUserPrompt {
public:
    int MessageBox(const QString &text, const QString &, unsigned) override
    {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
        std::exit(2);
    }
};

// Takes a copy, so sorting leaves the caller's order alone. An even count gives the upper of the
// two middle values: of 4 times, index 2, the third smallest. The list must not be empty, which
// holds because at least one run is made.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: open_large FILE [RUNS]\n");
        return 2;
    }
    QTemporaryDir home;
    // The environment is set before QApplication is made, because Qt reads the platform name
    // there. The two directories replace what the user has set, while a platform already chosen is
    // kept.
    setenv("XDG_CONFIG_HOME", qPrintable(home.filePath(QStringLiteral("config"))), 1);
    setenv("XDG_DATA_HOME", qPrintable(home.filePath(QStringLiteral("data"))), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    SetBuiltinResourcePath(BuiltinResourcePath());
    CBenchPrompt prompt;
    // Installed before InitInstance, so a message during start-up ends the run as well.
    SetUserPrompt(&prompt);

    const QString file = QString::fromLocal8Bit(argv[1]);
    // Zero, a negative number or text that is no number gives 1 run; without the argument there
    // are 3.
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;

    CQuorvelApp app;
    app.m_arguments = {};
    if (!app.InitInstance())
        return 1;
    app.m_pMainWnd->resize(1000, 700);
    QApplication::processEvents();

    std::vector<double> shown, scrolled;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        if (!app.OpenDocumentFile(file))
            return 1;
        // The document, view and editor are looked up again in each run, after the open, so no
        // pointer is carried over from the run before.
        auto *doc = dynamic_cast<CQuorvelDoc *>(app.GetDocTemplate()->GetDocument());
        auto *container = dynamic_cast<CQuorvelView *>(doc->GetFirstView());
        CScintillaWnd *editor = container->GetXmlView()->GetEditor();
        // repaint() paints at once, where update() would only queue it, so the painting falls
        // inside the measured time. The events still waiting are then handled before the clock is
        // read.
        editor->Editor()->viewport()->repaint();
        QApplication::processEvents();
        shown.push_back(timer.nsecsElapsed() / 1e9);

        // Starting again from zero keeps the open out of the scroll figure.
        timer.restart();
        editor->Editor()->SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
        editor->Editor()->viewport()->repaint();
        QApplication::processEvents();
        scrolled.push_back(timer.nsecsElapsed() / 1e9);
        const long lines = editor->Editor()->SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT);
        // Guards against timing a jump that did not arrive. The comparison relies on CaretLine
        // counting from 1: in a text of 500 lines the last one is 500.
        if (editor->CaretLine() != lines) {
            std::fprintf(stderr, "caret on line %ld of %ld after scrolling to the end\n", editor->CaretLine(), lines);
            return 1;
        }
    }
    std::printf("file: %s (%.1f MB)\n", qPrintable(file), QFileInfo(file).size() / 1e6);
    std::printf("open to text shown: median %.2f s over %d runs (goal: under 2 s)\n", median(shown), runs);
    std::printf("scroll to the last line: median %.2f s\n", median(scrolled));
    app.ExitInstance();
    return 0;
}
