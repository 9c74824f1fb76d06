// What keeping the unsaved text costs the user on a large list: how long
// the window's thread is held at a time while the text is copied for the
// writer and the writer's answer comes back, beside a letter typed in the
// same place; how long after the last change the text is on disk; and the
// writer's own time for the file (on its thread, where the user does not
// wait for it). The real program objects on the offscreen platform, as
// editor_speed runs them, with the program's own delays.
//
//   recovery_speed FILE REPEAT
//
// Prints figure/value/check lines (SpeedRun.h) for bench/recovery_bench.py.
#include "EditorProbe.h"
#include "ProgramSession.h"
#include "SpeedRun.h"

#include "QuorvelDoc.h"
#include "RecoveryFile.h"
#include "UnsavedRecovery.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

int run(const QString &file, int repeat)
{
    CProgramSession session;
    if (!session.Start() || !session.Editor()) {
        std::fprintf(stderr, "the program did not start\n");
        return 1;
    }
    CEditorProbe probe(session.Editor());
    bool opened = false;
    const double openSeconds = probe.Time([&] { opened = session.Open(file); });
    if (!opened) {
        std::fprintf(stderr, "the list did not open\n");
        return 1;
    }
    PrintOpen(probe, openSeconds);
    CUnsavedRecovery *recovery = session.Document()->Recovery();
    const long middle = probe.LineTextStart(probe.LineCount() / 2);

    // The peer: a letter typed in the middle, with nothing kept meanwhile.
    recovery->SetDelays(1 << 30, 1 << 30);
    std::vector<double> letters;
    for (int i = 0; i < repeat; ++i) {
        probe.MoveCaret(middle);
        letters.push_back(probe.Key(Qt::Key_X));
        probe.Undo();
    }
    PrintFigure("text.letter", median(letters));

    // What the window is held for after a letter without any keeping (the
    // check of the text while typing runs as always), over the same wait.
    const auto longestStretch = [](int ms, const std::function<bool()> &done) {
        QElapsedTimer since;
        since.start();
        double longest = 0;
        while (!done() && since.elapsed() < ms) {
            QElapsedTimer stretch;
            stretch.start();
            // One pass over what is pending: the stretch is the longest
            // single piece of work, as a key pressed then would wait for it.
            QApplication::processEvents();
            longest = std::max(longest, stretch.nsecsElapsed() / 1e9);
        }
        return longest;
    };
    std::vector<double> baseline;
    for (int i = 0; i < repeat; ++i) {
        probe.MoveCaret(middle);
        probe.Key(Qt::Key_Y);
        baseline.push_back(longestStretch(2000, [] { return false; }));
        probe.Undo();
        longestStretch(1000, [] { return false; });
    }
    PrintFigure("baseline.longest_held", median(baseline));

    // The same letter with the program's delays, then the wait until the
    // text is on disk, every stretch the window's thread is held timed.
    recovery->SetDelays(CUnsavedRecovery::kQuietMs, CUnsavedRecovery::kLongestMs);
    bool kept = false;
    QString error;
    QObject::connect(recovery, &CUnsavedRecovery::kept, [&](const QString &e) {
        kept = true;
        error = e;
    });
    std::vector<double> keptAfter, held;
    double heldMost = 0;
    for (int i = 0; i < repeat; ++i) {
        probe.MoveCaret(middle);
        kept = false;
        QElapsedTimer since;
        since.start();
        probe.Key(Qt::Key_Y);
        const double longest = longestStretch(30000, [&] { return kept; });
        keptAfter.push_back(since.nsecsElapsed() / 1e9);
        held.push_back(longest);
        heldMost = std::max(heldMost, longest);
        if (!kept || !error.isEmpty()) {
            PrintCheck("recovery.kept", kept ? "the write failed: " + error.toStdString() : "nothing was kept");
            return 0;
        }
    }
    PrintFigure("recovery.kept_after", median(keptAfter));
    PrintFigure("recovery.longest_held", median(held));
    PrintFigure("recovery.longest_held_max", heldMost);
    const CKeptReading reading = ReadKeptEdits(recovery->KeptPath());
    const std::string_view text = probe.Text();
    PrintCheck("recovery.kept", reading.edits && std::string_view(reading.edits->text.constData(),
                                                                   size_t(reading.edits->text.size())) == text
                                    ? "ok"
                                    : "the kept text is not the editor's");

    // The writer's part, on this thread here: the file written, synced and
    // renamed into place.
    QTemporaryDir dir;
    std::vector<double> writes;
    for (int i = 0; i < repeat; ++i) {
        QElapsedTimer timer;
        timer.start();
        WriteKeptEdits(dir.filePath(QStringLiteral("bench.kept")), CKeptHeader{}, text, nullptr);
        writes.push_back(timer.nsecsElapsed() / 1e9);
    }
    PrintFigure("recovery.worker_write", median(writes));
    PrintValue("event_loop_overruns", probe.Overruns());
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: recovery_speed FILE REPEAT\n");
        return 2;
    }
    QTemporaryDir home;
    CProgramSession::PrepareEnvironment(home);
    QApplication application(argc, argv);
    return run(QString::fromLocal8Bit(argv[1]), std::max(1, std::atoi(argv[2])));
}
