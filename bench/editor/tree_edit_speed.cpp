// What one edit in the structure view costs on a large list: from the
// command until its replacement is in the editor's text (what the user's
// edit must reach in under 50 ms), then until the tree is the runtime's
// reading of the new text again (read on a worker), and the longest the
// window's thread was held on the way. Beside it, as the peer, the same
// replacement made directly in a bare editing component holding the same
// text, and the open of the file as text, so the figures come as ratios.
// Each edit is made near the top and near the end of the list and undone.
//
//   tree_edit_speed FILE REPEAT
#include "ProgramSession.h"

#include "FrameWnd.h"
#include "PlistTreeModel.h"
#include "QuorvelDoc.h"
#include "QuorvelView.h"
#include "ScintillaWnd.h"
#include "StructureView.h"
#include "XmlView.h"
#include "resource.h"

#include <Qsci/qsciscintillabase.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

using Sci = QsciScintillaBase;

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double Seconds(const std::function<void()> &action)
{
    QElapsedTimer timer;
    timer.start();
    action();
    return double(timer.nsecsElapsed()) / 1e9;
}

struct Edit {
    const char *name;
    unsigned command;  // 0: the value typed in (setData)
};

}  // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: tree_edit_speed FILE REPEAT\n");
        return 2;
    }
    const QString file = QString::fromLocal8Bit(argv[1]);
    const int repeat = std::max(1, std::atoi(argv[2]));
    QTemporaryDir home;
    CProgramSession::PrepareEnvironment(home);
    QApplication application(argc, argv);
    CProgramSession session;
    if (!session.Start())
        return 1;
    bool opened = false;
    const double openSeconds = Seconds([&] {
        opened = session.Open(file);
        QApplication::processEvents();
    });
    if (!opened)
        return 1;
    auto *container = dynamic_cast<CQuorvelView *>(session.Document()->GetFirstView());
    CStructureView *tree = container->GetStructureView();
    CScintillaWnd *editor = container->GetXmlView()->GetEditor();
    const double showSeconds = Seconds([&] {
        container->m_wndTabControl.setCurrentIndex(1);
        QApplication::processEvents();
    });
    std::printf("text: %zu bytes; open as text %.0f ms; tree page shown %.0f ms\n", editor->TextInPlace().size(),
                openSeconds * 1e3, showSeconds * 1e3);

    // The peer: a bare component with the same text.
    Sci bare;
    const std::string_view text = editor->TextInPlace();
    bare.SendScintilla(Sci::SCI_SETMODEVENTMASK, 0UL);
    bare.SendScintilla(Sci::SCI_APPENDTEXT, static_cast<unsigned long>(text.size()), text.data());

    const std::vector<Edit> edits = {
        {"type a value", 0},
        {"add a sibling", ID_TREE_ADD_SIBLING},
        {"delete", ID_EDIT_CLEAR},
        {"duplicate", ID_TREE_DUPLICATE},
        {"move down", ID_TREE_MOVE_DOWN},
        {"change type", ID_TREE_TYPE_FIRST},  // the integer to a string
    };
    CPlistTreeModel *model = tree->Model();
    const int32_t records = model->rowCount(model->IndexOfPath({QStringLiteral("根"), QStringLiteral("records")}));
    std::printf("%-14s %-6s %12s %12s %12s %12s %8s\n", "edit", "where", "to text ms", "bare ms", "tree in ms",
                "held ms", "ratio");
    for (const Edit &edit : edits) {
        for (const int32_t record : {int32_t(1), records - 2}) {
            const QStringList path = {QStringLiteral("根"), QStringLiteral("records"), QString::number(record),
                                      QStringLiteral("id")};
            std::vector<double> toText, rebuilt, held, peer;
            for (int k = 0; k < repeat; ++k) {
                const QModelIndex row = model->IndexOfPath(path);
                tree->Tree()->setCurrentIndex(row);
                const std::string before = std::string(editor->TextInPlace());
                toText.push_back(Seconds([&] {
                    if (edit.command)
                        session.Frame()->SendCommand(edit.command);
                    else
                        model->setData(row.siblingAtColumn(CPlistTreeModel::ValueColumn), QStringLiteral("7"),
                                       Qt::EditRole);
                }));
                // The window's share of the rebuild: the copy for the worker
                // now, the new tree swapped in once it is read.
                double heldLongest = Seconds([] { QApplication::processEvents(); });
                const double treeIn = Seconds([&] {
                    while (!tree->IsInStep()) {
                        heldLongest = std::max(heldLongest, Seconds([] {
                                                   QApplication::processEvents(QEventLoop::AllEvents, 5);
                                               }));
                    }
                });
                rebuilt.push_back(treeIn);
                held.push_back(heldLongest);
                // The peer replaces the same bytes the same way.
                const std::string_view after = editor->TextInPlace();
                size_t head = 0;
                while (head < before.size() && head < after.size() && before[head] == after[head])
                    ++head;
                size_t tail = 0;
                while (tail < before.size() - head && tail < after.size() - head &&
                       before[before.size() - 1 - tail] == after[after.size() - 1 - tail])
                    ++tail;
                const std::string replacement(after.substr(head, after.size() - head - tail));
                // As the program's editor after the tree's read, the bare
                // component's gap is at the end before the edit.
                bare.SendScintilla(Sci::SCI_GETCHARACTERPOINTER);
                peer.push_back(Seconds([&] {
                    bare.SendScintilla(Sci::SCI_BEGINUNDOACTION);
                    bare.SendScintilla(Sci::SCI_SETTARGETRANGE, static_cast<unsigned long>(head),
                                       long(before.size() - tail));
                    bare.SendScintilla(Sci::SCI_REPLACETARGET, static_cast<unsigned long>(replacement.size()),
                                       replacement.c_str());
                    bare.SendScintilla(Sci::SCI_ENDUNDOACTION);
                }));
                bare.SendScintilla(Sci::SCI_UNDO);
                editor->Undo();
                QApplication::processEvents();
                tree->Refresh();
            }
            const double ours = Median(toText), theirs = Median(peer);
            std::printf("%-14s %-6s %12.2f %12.2f %12.0f %12.1f %8.1f\n", edit.name, record == 1 ? "top" : "end",
                        ours * 1e3, theirs * 1e3, Median(rebuilt) * 1e3, Median(held) * 1e3,
                        theirs > 0 ? ours / theirs : 0.0);
        }
    }
    std::printf("goal: every edit reaches the text in under 50 ms; the tree is read again on a worker, the window\n"
                "held only for the copy it reads and the swap (held ms, the longest stretch)\n");
    return 0;
}
