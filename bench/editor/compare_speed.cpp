// How soon the window shows the comparison of a large list with another,
// and how long it holds the window meanwhile: File > Compare... from the
// text page with the other file chosen, until the differences are listed
// and marked (the other file read and both compared on the worker) with the
// tree's page in front, the longest single turn of the event loop on the
// way; then one letter typed
// in the middle of the list, until the comparison of the new text is in
// (after the pause that typing gets), and the longest turn again. Beside
// them, the open command to the text shown, on the same program and file.
//
//   compare_speed FILE OTHER DIFFERENCES
//
// Prints figure/value/check lines (SpeedRun.h) for bench/diff_bench.py.
#include "ProgramSession.h"
#include "SpeedRun.h"

#include "QuorvelDoc.h"
#include "QuorvelView.h"
#include "StructureView.h"
#include "resource.h"

#include "FrameWnd.h"

#include <Qsci/qsciscintillabase.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// Turns of the event loop until done() or the time is up: the time taken
// and the longest turn.
std::pair<double, double> Until(const std::function<bool()> &done, const std::function<void()> &start)
{
    QElapsedTimer total, turn;
    total.start();
    turn.start();
    start();
    double longest = turn.nsecsElapsed() / 1e9;
    while (!done() && total.elapsed() < 120000) {
        turn.restart();
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        longest = std::max(longest, turn.nsecsElapsed() / 1e9);
    }
    return {total.nsecsElapsed() / 1e9, longest};
}

int run(const QString &file, const QString &other, long differences)
{
    CProgramSession session;
    if (!session.Start())
        return 1;
    QElapsedTimer open;
    open.start();
    if (!session.Open(file))
        return 1;
    QApplication::processEvents();
    PrintFigure("open", open.nsecsElapsed() / 1e9);
    auto *container = dynamic_cast<CQuorvelView *>(session.Document()->GetFirstView());
    CStructureView *page = container ? container->GetStructureView() : nullptr;
    if (!page)
        return 1;

    session.AnswerOpenDialog(other);
    const auto [shown, held] = Until([&] { return page->IsComparisonInStep(); },
                                     [&] { session.Frame()->SendCommand(ID_FILE_COMPARE); });
    session.AnswerOpenDialog(QString());
    PrintFigure("compare.shown", shown);
    PrintFigure("compare.longest_held", held);
    const long found = page->Comparison() ? long(page->Comparison()->differences.size()) : -1;
    PrintValue("compare.differences", double(found));
    PrintCheck("compare.differences", found == differences ? "ok" : "not the differences --diff prints");
    // The tree with the differences came to the front on the way.
    PrintCheck("compare.page", container->m_wndTabControl.currentIndex() == 1 && page->IsInStep()
                                   ? "ok" : "the tree with the differences is not in front");

    // One letter in a string in the middle of the list.
    QsciScintillaBase *editor = session.Editor();
    const long length = editor->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    const QByteArray marker("<string>User ");
    editor->SendScintilla(QsciScintillaBase::SCI_SETTARGETRANGE, length / 2, length);
    const long at = editor->SendScintilla(QsciScintillaBase::SCI_SEARCHINTARGET, marker.size(), marker.constData());
    if (at < 0)
        return 1;
    editor->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, static_cast<unsigned long>(at + marker.size()));
    editor->setFocus();
    const auto [again, heldAgain] = Until([&] { return page->IsComparisonInStep(); },
                                          [&] { QTest::keyClick(editor, 'x'); });
    PrintFigure("compare.again", again);
    PrintFigure("compare.again_longest_held", heldAgain);
    const long foundAgain = page->Comparison() ? long(page->Comparison()->differences.size()) : -1;
    PrintCheck("compare.again", foundAgain == differences + 1 ? "ok" : "the typed letter is not one more difference");
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: compare_speed FILE OTHER DIFFERENCES\n");
        return 2;
    }
    QTemporaryDir home;
    CProgramSession::PrepareEnvironment(home);
    QApplication application(argc, argv);
    return run(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]), std::atol(argv[3]));
}
