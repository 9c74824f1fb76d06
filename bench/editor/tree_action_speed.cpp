// What the user's actions in the structure page cost on a large list, beside
// a letter typed in its text page: keys typed into the filter (one that
// matches most rows, one that narrows it, one that matches few, the filter
// cleared), a click on a row, Delete of a row and its undo and redo, a value
// typed into a row's editor and committed with Enter, and the switch to the
// tree after a letter was typed in the text. Each is timed until what it
// shows is on the screen (a filter's rows, the tree read again after an
// edit), and beside that the longest the window's thread was held at a
// time on the way: what decides whether the window answers the next key.
// The real program objects on the offscreen platform, as tree_speed runs them.
//
//   tree_action_speed FILE REPEAT [ACTION]
//
// ACTION (for a profile of one action alone) is one of filter, click,
// delete, commit, switch; all of them without it. Prints figure/value/check
// lines (SpeedRun.h) for bench/tree_bench.py: for each action NAME the
// figures NAME.shown and NAME.held.
#include "EditorProbe.h"
#include "ProgramSession.h"
#include "SpeedRun.h"

#include "FrameWnd.h"
#include "PlistTreeModel.h"
#include "QuorvelDoc.h"
#include "QuorvelView.h"
#include "StructureView.h"
#include "resource.h"

#include <Qsci/qsciscintillabase.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// One action's two figures.
struct CHeld {
    double shown = 0;  // until done, settled and painted
    double held = 0;   // the longest the window's thread was busy at a time
};

class CActionRun {
public:
    CActionRun(CProgramSession &session, CEditorProbe &probe) : m_session(session), m_probe(probe) {}

    CQuorvelView *Container() const { return dynamic_cast<CQuorvelView *>(m_session.Document()->GetFirstView()); }
    CStructureView *Page() const { return Container()->GetStructureView(); }
    QTreeView *Tree() const { return Page()->Tree(); }
    CPlistTreeModel *Model() const { return Page()->Model(); }

    // Runs action (as the window's thread would: one event), then the
    // event loop in short passes until done() holds and nothing is left to
    // do; the action and each pass are the stretches the window is held.
    CHeld Measure(const std::function<void()> &action, const std::function<bool()> &done, QWidget *painted = nullptr)
    {
        m_probe.Settle();
        CHeld figures;
        QElapsedTimer total;
        total.start();
        QElapsedTimer stretch;
        stretch.start();
        action();
        figures.held = stretch.nsecsElapsed() / 1e9;
        for (int idle = 0; idle < 3 && total.elapsed() < 120000;) {
            stretch.restart();
            QApplication::processEvents(QEventLoop::AllEvents, 1);
            // The window's loop refreshes the commands each time it is about
            // to wait; a loop run here never waits, so it is done here.
            m_session.Frame()->OnIdleUpdateCmdUI();
            figures.held = std::max(figures.held, stretch.nsecsElapsed() / 1e9);
            // A few quiet passes once done: what the action left queued
            // (the paint, a swap) belongs to it.
            idle = done() ? idle + 1 : 0;
            if (!done())
                QThread::usleep(200);
        }
        stretch.restart();
        // The paint of what the action changed, as the screen would get it.
        (painted ? painted : Tree()->viewport())->repaint();
        figures.held = std::max(figures.held, stretch.nsecsElapsed() / 1e9);
        figures.shown = total.nsecsElapsed() / 1e9;
        return figures;
    }

    bool Settled() { return !Page()->IsFilterPending() && Page()->IsInStep(); }

    void ClickTab(int index)
    {
        QTabBar *tabs = Container()->m_wndTabControl.tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center());
    }

    QModelIndex Shown(const QStringList &path)
    {
        const QModelIndex source = Model()->IndexOfPath(path);
        const QModelIndex at = Page()->ViewIndex(source);
        return at;
    }

private:
    CProgramSession &m_session;
    CEditorProbe &m_probe;
};

void Print(const std::string &name, const std::vector<CHeld> &runs)
{
    std::vector<double> shown, held;
    for (const CHeld &r : runs) {
        shown.push_back(r.shown);
        held.push_back(r.held);
    }
    PrintFigure(name + ".shown", median(shown));
    PrintFigure(name + ".held", median(held));
}

int run(const QString &file, int repeat, const std::string &only)
{
    CProgramSession session;
    if (!session.Start())
        return 1;
    QsciScintillaBase *editor = session.Editor();
    CEditorProbe probe(editor);
    if (!session.Open(file) || session.Editor() != editor) {
        std::fprintf(stderr, "the list did not open in the editor\n");
        return 1;
    }
    probe.Settle();
    CActionRun act(session, probe);
    const auto wanted = [&only](const char *name) { return only.empty() || only == name; };

    // The peer: a letter typed in the middle of the text, and undone.
    {
        std::vector<CHeld> letters;
        for (int i = 0; i < repeat; ++i) {
            probe.MoveCaret(probe.LineTextStart(probe.LineCount() / 2));
            letters.push_back(
                act.Measure([&] { QTest::keyClick(editor, Qt::Key_X); }, [] { return true; }, editor->viewport()));
            probe.Undo();
        }
        Print("text.letter", letters);
    }

    act.ClickTab(1);
    probe.Settle();
    act.Page()->FinishReading();
    const QString root = QStringLiteral("根"), records = QStringLiteral("records");
    act.Tree()->expand(act.Shown({root, records}));
    const QStringList middle = {root, records, QStringLiteral("50000")};
    act.Tree()->expand(act.Shown(middle));
    act.Tree()->setCurrentIndex(act.Shown(middle));
    act.Tree()->scrollTo(act.Shown(middle));
    probe.Settle();

    if (wanted("filter")) {
        QLineEdit *filter = act.Page()->Filter();
        filter->setFocus();
        const auto type = [&](const QString &keys) {
            return act.Measure([&] { QTest::keyClicks(filter, keys); }, [&] { return act.Settled(); });
        };
        const auto clear = [&] {
            return act.Measure([&] { QTest::keyClick(filter, Qt::Key_A, Qt::ControlModifier);
                                     QTest::keyClick(filter, Qt::Key_Backspace); },
                               [&] { return act.Settled(); });
        };
        std::vector<CHeld> first, narrow, most, few, cleared;
        std::vector<double> rows;
        for (int i = 0; i < repeat; ++i) {
            first.push_back(type(QStringLiteral("U")));
            narrow.push_back(type(QStringLiteral("s")));
            cleared.push_back(clear());
            most.push_back(type(QStringLiteral("e")));
            rows.push_back(act.Tree()->model()->rowCount(act.Tree()->model()->index(0, 0)));
            clear();
            filter->setText(QStringLiteral("User 4242"));
            probe.Settle();
            while (!act.Settled())
                QApplication::processEvents();
            few.push_back(type(QStringLiteral(" ")));
            clear();
        }
        Print("filter.first", first);
        Print("filter.narrow", narrow);
        Print("filter.most", most);
        Print("filter.few", few);
        Print("filter.clear", cleared);
        PrintCheck("filter.restored", act.Tree()->isExpanded(act.Shown({root, records})) &&
                                          act.Model()->PathOf(act.Page()->SourceIndex(act.Tree()->currentIndex())) == middle
                                      ? "ok" : "clearing the filter did not bring the rows back as they were");
        act.Tree()->setFocus();
    }

    if (wanted("click")) {
        std::vector<CHeld> clicks;
        for (int i = 0; i < repeat; ++i) {
            const QModelIndex row = act.Shown(middle + QStringList{i % 2 ? QStringLiteral("uuid") : QStringLiteral("name")});
            act.Tree()->scrollTo(row);
            probe.Settle();
            const QPoint at = act.Tree()->visualRect(row).center();
            clicks.push_back(act.Measure([&] { QTest::mouseClick(act.Tree()->viewport(), Qt::LeftButton, {}, at); },
                                         [&] { return true; }));
        }
        Print("tree.click", clicks);
    }

    if (wanted("delete")) {
        std::vector<CHeld> deletes, undos, redos;
        for (int i = 0; i < repeat; ++i) {
            act.Tree()->setCurrentIndex(act.Shown(middle + QStringList{QStringLiteral("notes")}));
            probe.Settle();
            deletes.push_back(act.Measure([&] { session.Frame()->SendCommand(ID_EDIT_CLEAR); },
                                          [&] { return act.Settled(); }));
            undos.push_back(act.Measure([&] { session.Frame()->SendCommand(ID_EDIT_UNDO); },
                                        [&] { return act.Settled(); }));
            redos.push_back(act.Measure([&] { session.Frame()->SendCommand(ID_EDIT_REDO); },
                                        [&] { return act.Settled(); }));
            session.Frame()->SendCommand(ID_EDIT_UNDO);
            probe.Settle();
            act.Page()->FinishReading();
        }
        Print("tree.delete", deletes);
        Print("tree.undo", undos);
        Print("tree.redo", redos);
    }

    if (wanted("commit")) {
        std::vector<CHeld> commits;
        bool committed = true;
        for (int i = 0; i < repeat; ++i) {
            const QModelIndex row = act.Shown(middle + QStringList{QStringLiteral("id")});
            act.Tree()->setFocus();
            act.Tree()->setCurrentIndex(row);
            QTest::keyClick(act.Tree(), Qt::Key_Return);
            probe.Settle();
            QWidget *field = QApplication::focusWidget();
            if (!field || field == act.Tree()) {
                std::fprintf(stderr, "no editor opened on the row\n");
                return 1;
            }
            QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(field, QString::number(700 + i));
            const long before = probe.Length();
            commits.push_back(act.Measure([&] { QTest::keyClick(field, Qt::Key_Return); },
                                          [&] { return act.Settled(); }));
            committed = committed && probe.Length() != before;
            session.Frame()->SendCommand(ID_EDIT_UNDO);
            probe.Settle();
            act.Page()->FinishReading();
        }
        Print("tree.commit", commits);
        PrintCheck("tree.commit", committed ? "ok" : "the value typed did not reach the text");
    }

    if (wanted("switch")) {
        std::vector<CHeld> switches;
        for (int i = 0; i < repeat; ++i) {
            act.ClickTab(0);
            probe.Settle();
            // Into a string in the middle, so the list stays a list.
            const std::string_view text = probe.Text();
            const size_t string = text.find("<string>", text.size() / 2 + size_t(i) * 1000);
            probe.MoveCaret(long(string + 8));
            QTest::keyClick(editor, Qt::Key_X);
            probe.Settle();
            switches.push_back(act.Measure([&] { act.ClickTab(1); }, [&] { return act.Settled(); }));
            act.ClickTab(0);
            probe.Undo();
        }
        Print("tree.switch", switches);
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: tree_action_speed FILE REPEAT [ACTION]\n");
        return 2;
    }
    QTemporaryDir home;
    CProgramSession::PrepareEnvironment(home);
    QApplication application(argc, argv);
    return run(QString::fromLocal8Bit(argv[1]), std::max(1, std::atoi(argv[2])), argc > 3 ? argv[3] : "");
}
