// How fast the structure page feels on a large list, beside the text page of
// the same program on the same file: the open command to the text shown,
// then a click on the tree's tab to the tree shown (the first time, when it
// is built, and again), the memory the tree adds, expanding the largest
// array, scrolling through it, and one value edited in the tree until its
// text is in the editor, then until the tree read again is in and the
// longest the window was held meanwhile. The real program objects on the offscreen
// platform, as editor_speed runs them.
//
//   tree_speed FILE REPEAT
//
// Prints figure/value/check lines (SpeedRun.h) for bench/tree_bench.py.
#include "EditorProbe.h"
#include "ProgramSession.h"
#include "SpeedRun.h"

#include "KestruneBinding.h"
#include "PlistTreeModel.h"
#include "QuorvelDoc.h"
#include "QuorvelView.h"
#include "StructureView.h"

#include <Qsci/qsciscintillabase.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

class CTreeRun {
public:
    CTreeRun(CProgramSession &session, CEditorProbe &probe) : m_session(session), m_probe(probe) {}

    CQuorvelView *Container() const
    {
        return dynamic_cast<CQuorvelView *>(m_session.Document()->GetFirstView());
    }
    CStructureView *Page() const { return Container()->GetStructureView(); }
    QTreeView *Tree() const { return Page()->Tree(); }
    CPlistTreeModel *Model() const { return Page()->Model(); }

    // A click on a page's tab, timed until that page has painted.
    double ClickTab(int index)
    {
        QTabBar *tabs = Container()->m_wndTabControl.tabBar();
        m_probe.WatchPaintsOf(index == 0 ? nullptr : Tree()->viewport());
        return m_probe.Time([&] { QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center()); });
    }

    // The largest array among the top value's entries: the one a user
    // opens on a list of records.
    QModelIndex LargestArray()
    {
        const QModelIndex root = Model()->index(0, 0);
        QModelIndex best;
        int most = -1;
        for (int r = 0; r < Model()->rowCount(root); ++r) {
            const QModelIndex at = Model()->index(r, 0, root);
            if (g_ks.KsNodeGetType(Model()->NodeOf(at)) == KS_TYPE_ARRAY && Model()->rowCount(at) > most) {
                most = Model()->rowCount(at);
                best = at;
            }
        }
        return best;
    }

    // The first integer among the entries of a container row.
    QModelIndex FirstInteger(const QModelIndex &container)
    {
        for (int r = 0; r < Model()->rowCount(container); ++r) {
            const QModelIndex at = Model()->index(r, 0, container);
            if (g_ks.KsNodeGetType(Model()->NodeOf(at)) == KS_TYPE_INTEGER)
                return at;
        }
        return {};
    }

private:
    CProgramSession &m_session;
    CEditorProbe &m_probe;
};

// Whether the row is on the screen, all of it.
bool Shown(QTreeView *tree, const QModelIndex &row)
{
    return tree->viewport()->rect().contains(tree->visualRect(row));
}

int run(const QString &file, int repeat)
{
    CProgramSession session;
    if (!session.Start()) {
        std::fprintf(stderr, "the program did not start\n");
        return 1;
    }
    QsciScintillaBase *editor = session.Editor();
    if (!editor) {
        std::fprintf(stderr, "no editor before the open\n");
        return 1;
    }
    CEditorProbe probe(editor);
    bool opened = false;
    const double openSeconds = probe.Time([&] { opened = session.Open(file); });
    if (!opened || session.Editor() != editor) {
        std::fprintf(stderr, "the list did not open in the editor\n");
        return 1;
    }
    PrintOpen(probe, openSeconds);
    CTreeRun tree(session, probe);

    // The text page's own moves, the peers of the tree's below: a page
    // down, the scroll bar thrown to the end, Ctrl+End and Ctrl+Home. (Its
    // letter comes last: a change starts the check of the text on a thread,
    // which would run beside the tree's first build.)
    {
        std::vector<double> pages, drags, ends, homes;
        for (int i = 0; i < repeat; ++i) {
            for (int k = 0; k < 4; ++k)
                pages.push_back(probe.Key(Qt::Key_PageDown));
            drags.push_back(probe.DragScrollBar(1.0));
            ends.push_back(probe.Key(Qt::Key_End, Qt::ControlModifier));
            homes.push_back(probe.Key(Qt::Key_Home, Qt::ControlModifier));
        }
        PrintFigure("text.page-down", median(pages));
        PrintFigure("text.drag-end", median(drags));
        PrintFigure("text.ctrl-end", median(ends));
        PrintFigure("text.ctrl-home", median(homes));
    }

    // The tree page the first time: the list is read with its ranges and
    // the top rows are made.
    probe.Settle();
    const double residentBefore = ResidentMemoryMB();
    PrintFigure("tree.show.first", tree.ClickTab(1));
    probe.Settle();
    PrintValue("memory.tree_mb", ResidentMemoryMB() - residentBefore);
    PrintValue("memory.peak_with_tree_mb", PeakMemoryMB());
    PrintCheck("tree.shown", tree.Page()->IsShowingError() || !tree.Model()->HasList()
                                 ? "the tree page shows no tree"
                                 : (QApplication::focusWidget() == tree.Tree() ? "ok" : "the tree does not have the focus"));

    // Back and forth with the text unchanged: nothing to build.
    std::vector<double> again, back;
    for (int i = 0; i < repeat; ++i) {
        back.push_back(tree.ClickTab(0));
        again.push_back(tree.ClickTab(1));
    }
    PrintFigure("text.show.again", median(back));
    PrintFigure("tree.show.again", median(again));

    // The records: selected and opened with the Right key, as the user
    // does, then closed and opened again.
    const QModelIndex records = tree.LargestArray();
    if (!records.isValid()) {
        std::fprintf(stderr, "the list has no array to open\n");
        return 1;
    }
    const int items = tree.Model()->rowCount(records);
    PrintValue("tree.array_items", items);
    tree.Tree()->setCurrentIndex(records);
    probe.Settle();
    PrintFigure("tree.expand.first", probe.Key(Qt::Key_Right));
    PrintCheck("tree.expand", tree.Tree()->isExpanded(records) ? "ok" : "the array did not open");
    std::vector<double> expand;
    for (int i = 0; i < repeat; ++i) {
        tree.Tree()->setCurrentIndex(records);
        probe.Key(Qt::Key_Left);
        expand.push_back(probe.Key(Qt::Key_Right));
    }
    PrintFigure("tree.expand.again", median(expand));

    // Through the array: page by page from its first item, the scroll bar
    // thrown to the end and to the middle, End and Home.
    tree.Tree()->setCurrentIndex(tree.Model()->index(0, 0, records));
    probe.Settle();
    std::vector<double> pages;
    for (int i = 0; i < 4 * repeat; ++i)
        pages.push_back(probe.Key(Qt::Key_PageDown));
    PrintFigure("tree.page-down", median(pages));
    QScrollBar *bar = tree.Tree()->verticalScrollBar();
    PrintFigure("tree.drag-end.first", probe.DragScrollBar(bar, 1.0));
    const QModelIndex last = tree.Model()->index(items - 1, 0, records);
    PrintCheck("tree.drag-end", Shown(tree.Tree(), last) ? "ok" : "the last item is not on the screen");
    PrintFigure("tree.drag-middle.first", probe.DragScrollBar(bar, 0.5));
    std::vector<double> ends, homes, drags;
    for (int i = 0; i < repeat; ++i) {
        ends.push_back(probe.Key(Qt::Key_End));
        homes.push_back(probe.Key(Qt::Key_Home));
        drags.push_back(probe.DragScrollBar(bar, 1.0));
    }
    PrintFigure("tree.end-key", median(ends));
    probe.Key(Qt::Key_End);
    PrintCheck("tree.end-key", tree.Tree()->currentIndex() == last && Shown(tree.Tree(), last)
                                   ? "ok" : "End does not show the last item");
    PrintFigure("tree.home-key", median(homes));
    PrintFigure("tree.drag-end.again", median(drags));

    // One in-place edit of an integer in the middle of the records, through
    // the model as the row's editor commits it: the time until the text
    // holds it, and until the program is idle again with the tree shown.
    const QModelIndex record = tree.Model()->index(items / 2, 0, records);
    tree.Tree()->scrollTo(record);
    tree.Tree()->expand(record);
    probe.Settle();
    const QModelIndex number = tree.FirstInteger(record);
    int32_t start = 0, end = 0;
    if (!number.isValid() || !tree.Model()->RangeOf(number, start, end)) {
        std::fprintf(stderr, "no integer in the middle record\n");
        return 1;
    }
    // The model is built anew from the edited text: the row is found again by its path.
    const QStringList path = tree.Model()->PathOf(number);
    const std::string element = "<integer>424242</integer>";
    const long length = probe.Length();
    bool edited = false;
    double toText = 0;
    const double settled = probe.Time([&] {
        QElapsedTimer timer;
        timer.start();
        edited = tree.Model()->setData(number.siblingAtColumn(CPlistTreeModel::ValueColumn), QStringLiteral("424242"),
                                       Qt::EditRole);
        toText = timer.nsecsElapsed() / 1e9;
    });
    // The list is read again on a worker while the window goes on: how
    // long until the new tree is in, and the longest the window's thread
    // was held on the way (the copy for the worker, the new tree swapped in).
    QElapsedTimer sinceEdit;
    sinceEdit.start();
    // The edit itself is the text's part ("until in the text"); what the
    // rebuild adds is what the window does after it.
    double longestHeld = settled - toText;
    while (!tree.Page()->IsInStep() && sinceEdit.elapsed() < 30000) {
        QElapsedTimer held;
        held.start();
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        longestHeld = std::max(longestHeld, held.nsecsElapsed() / 1e9);
    }
    const double treeIn = settled + sinceEdit.nsecsElapsed() / 1e9;
    PrintFigure("edit.to_text", toText);
    PrintFigure("edit.settled", settled);
    PrintFigure("edit.tree_in", treeIn);
    PrintFigure("edit.longest_held", longestHeld);
    const std::string_view now = probe.Text();
    const bool inText = edited && now.size() == size_t(length - (end - start)) + element.size() &&
                        now.substr(size_t(start), element.size()) == element;
    PrintCheck("edit", inText ? "ok" : "the text does not hold the edit");
    const QModelIndex shownRow = tree.Model()->IndexOfPath(path);
    PrintCheck("edit.tree", shownRow.isValid() && tree.Model()->data(shownRow.siblingAtColumn(CPlistTreeModel::ValueColumn),
                                                                   Qt::DisplayRole) == QStringLiteral("424242")
                                ? "ok"
                                : "the tree does not show the edit");

    // The peer of the tree's edit: a letter typed in the middle of the text.
    tree.ClickTab(0);
    std::vector<double> letters;
    for (int i = 0; i < repeat; ++i) {
        probe.MoveCaret(probe.LineTextStart(probe.LineCount() / 2));
        letters.push_back(probe.Key(Qt::Key_X));
        probe.Undo();
    }
    PrintFigure("text.letter", median(letters));
    PrintValue("event_loop_overruns", probe.Overruns());
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: tree_speed FILE REPEAT\n");
        return 2;
    }
    QTemporaryDir home;
    CProgramSession::PrepareEnvironment(home);
    QApplication application(argc, argv);
    return run(QString::fromLocal8Bit(argv[1]), std::max(1, std::atoi(argv[2])));
}
