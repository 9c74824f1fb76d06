// How fast the program's editor feels on a large list: the open command to
// the text on screen, keys, jumps and the save, on the real program objects
// (application, frame, document, XML view, editor window) on the offscreen
// platform. The file is copied into WORKDIR and the copy is opened, so the
// save writes there; the edited text is left beside it as edited.xml.
//
//   editor_speed MODE FILE REPEAT WORKDIR       (see SpeedRun.h)
#include "EditorProbe.h"
#include "EditorWidget.h"
#include "ProgramSession.h"
#include "SpeedRun.h"
#include "StyleReference.h"

#include <Qsci/qsciscintillabase.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

namespace {

bool writeFile(const QString &path, std::string_view bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes.data(), qint64(bytes.size())) == qint64(bytes.size());
}

// The first Ctrl+End, then the event loop left idle until the lines shown
// have been checked from the top: how long that takes, how many shown bytes
// had other styles than a full styling's meanwhile, and the longest the
// window was held between two events.
void measureCatchUp(CEditorProbe &probe, const std::string &name)
{
    auto *widget = dynamic_cast<CEditorWidget *>(probe.Editor());
    if (!widget) {
        PrintCheck(name, "the editor is not the program's");
        return;
    }
    const CStyleReference reference(*probe.Editor());
    PrintFigure(name + ".jump", probe.Key(Qt::Key_End, Qt::ControlModifier));
    PrintValue(name + ".differing_bytes", double(reference.DifferingShownBytes(*probe.Editor())));
    QElapsedTimer clock, pass;
    clock.start();
    qint64 longest = 0;
    // Polled rather than waited for: a pass's time is then the window's
    // work alone.
    while (widget->Styler().IsCatchingUp() && clock.elapsed() < 120000) {
        pass.start();
        QApplication::processEvents();
        longest = std::max(longest, pass.nsecsElapsed());
    }
    probe.Settle();
    PrintFigure(name + ".exact", clock.nsecsElapsed() / 1e9);
    PrintFigure(name + ".longest_hold", longest / 1e9);
    const long differing = reference.DifferingShownBytes(*probe.Editor());
    PrintCheck("colours." + name, differing == 0 ? std::string("ok") : std::to_string(differing) + " bytes differ");
}

} // namespace

int main(int argc, char **argv)
{
    const SpeedArguments arguments = ParseSpeedArguments(argc, argv);
    if (!arguments.valid || argc < 5) {
        std::fprintf(stderr, "usage: editor_speed %s WORKDIR\n", SpeedUsage());
        return 2;
    }
    const QDir work(QString::fromLocal8Bit(argv[4]));

    QTemporaryDir home;
    CProgramSession::PrepareEnvironment(home);
    QApplication application(argc, argv);
    CProgramSession session;
    if (!session.Start()) {
        std::fprintf(stderr, "the program did not start\n");
        return 1;
    }

    // The save writes over what was opened: a copy of the list is opened.
    const QString opened = work.filePath(QStringLiteral("saved.") + QFileInfo(arguments.file).suffix());
    QFile::remove(opened);
    if (!QFile::copy(arguments.file, opened)) {
        std::fprintf(stderr, "cannot copy %s to %s\n", qPrintable(arguments.file), qPrintable(opened));
        return 1;
    }

    // The frame's one view is made at start-up and shows every document.
    QsciScintillaBase *editor = session.Editor();
    if (!editor) {
        std::fprintf(stderr, "no editor before the open\n");
        return 1;
    }
    CEditorProbe probe(editor);
    bool opened_ok = false;
    const double openSeconds = probe.Time([&] { opened_ok = session.Open(opened); });
    if (!opened_ok || session.Editor() != editor) {
        std::fprintf(stderr, "the list did not open in the editor\n");
        return 1;
    }
    PrintOpen(probe, openSeconds);
    PrintCheck("focus", QApplication::focusWidget() == editor ? "ok" : "the editor does not have the focus");

    if (arguments.mode == Mode::Fold) {
        const Qt::KeyboardModifiers keys = Qt::ControlModifier | Qt::AltModifier;
        MeasureFolds(probe, [&] { return probe.Key(Qt::Key_BracketLeft, keys); },
                     [&] { return probe.Key(Qt::Key_BracketRight, keys); });
        return 0;
    }
    if (arguments.mode == Mode::CatchUp) {
        measureCatchUp(probe, "catchup");
        // A quote typed and left open near the top: every line below becomes
        // an attribute's value, and the lexer takes the whole way from the
        // quote in one call.
        probe.MoveCaret(probe.LineTextStart(4));
        QTest::keyClicks(probe.Editor(), QStringLiteral("<dict a=\""));
        probe.Settle();
        measureCatchUp(probe, "catchup.open-quote");
        PrintValue("event_loop_overruns", probe.Overruns());
        return 0;
    }
    if (arguments.mode != Mode::Save)
        MeasureJumps(probe, arguments.mode, arguments.repeat);
    if (arguments.mode == Mode::All)
        MeasureKeys(probe, arguments.repeat);

    if (arguments.mode == Mode::All || arguments.mode == Mode::Save) {
        if (!EditForSave(probe)) {
            std::fprintf(stderr, "no string value to edit\n");
            return 1;
        }
        const QString form = QFileInfo(arguments.file).suffix() == QLatin1String("xml") ? QStringLiteral("xml")
                                                                                        : QStringLiteral("binary");
        QElapsedTimer timer;
        timer.start();
        const bool saved = session.Save();
        PrintFigure("save." + form.toStdString(), timer.nsecsElapsed() / 1e9);
        PrintCheck("save." + form.toStdString(), saved ? "ok" : "the document still counts as modified");
        PrintValue("save.file_mb", QFileInfo(opened).size() / 1e6);
        if (!writeFile(work.filePath(QStringLiteral("edited.xml")), probe.Text())) {
            std::fprintf(stderr, "cannot write the edited text\n");
            return 1;
        }
    }
    PrintValue("event_loop_overruns", probe.Overruns());
    return 0;
}
