// How fast find and replace are on a large list, on the real program
// objects (application, frame, document, XML view, editor window) on the
// offscreen platform: each search and replacement goes the way the find
// and replace dialogs send it, through the document, and is timed until
// its result is painted. bench/find_replace_bench.py runs this beside vim
// and nvim doing the same searches and substitutions on the same file.
//
//   find_replace FILE REPEAT
//
// The searches look from the top for the name of the list's last record,
// "User <last> ", which generate.py writes once; the replacements change
// every "<key>city</key>" (one in each record). Prints the figure, value
// and check lines SpeedRun.h describes.
#include "EditorProbe.h"
#include "FrameWnd.h"
#include "ProgramSession.h"
#include "QuorvelDoc.h"
#include "ScintillaWnd.h"
#include "SpeedRun.h"

#include <Qsci/qsciscintillabase.h>

#include <QApplication>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kMatchCase = CScintillaWnd::kFindMatchCase;
constexpr int kRegExp = CScintillaWnd::kFindRegExp;

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

std::size_t Count(std::string_view text, std::string_view what)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, at + what.size()))
        ++count;
    return count;
}

struct Search {
    const char *name;
    QString text;
    int flags;
};

struct Replacement {
    const char *name;
    QString find, replace;
    int flags;
    std::string result;  // what each match becomes
};

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: find_replace FILE REPEAT\n");
        return 2;
    }
    const QString file = QString::fromLocal8Bit(argv[1]);
    const int repeat = std::max(1, std::atoi(argv[2]));

    QTemporaryDir home;
    CProgramSession::PrepareEnvironment(home);
    QApplication application(argc, argv);
    CProgramSession session;
    if (!session.Start() || !session.Open(file)) {
        std::fprintf(stderr, "the program did not open %s\n", qPrintable(file));
        return 1;
    }
    CQuorvelDoc *doc = session.Document();
    CEditorProbe probe(session.Editor());
    probe.Settle();
    PrintValue("text.mb", probe.Length() / 1e6);

    // The last record's name, as the generator writes it.
    const std::string_view text = probe.Text();
    const std::size_t lastId = text.rfind("<key>id</key>");
    const std::size_t idStart = text.find("<integer>", lastId) + 9;
    const std::string last(text.substr(idStart, text.find('<', idStart) - idStart));
    const std::string name = "User " + last + " ";
    const long target = static_cast<long>(text.rfind(name));
    PrintValue("find.target_mb", target / 1e6);

    const Search searches[] = {
        {"find.case", QString::fromStdString(name), kMatchCase},
        {"find.any-case", QString::fromStdString(name).toUpper(), 0},
        {"find.regex", QString::fromStdString("User " + last + " [a-z]*"), kMatchCase | kRegExp},
    };
    bool first = true;
    for (const Search &search : searches) {
        std::vector<double> times;
        const int runs = repeat + (first ? 1 : 0);
        for (int i = 0; i < runs; ++i) {
            probe.MoveCaret(0);
            probe.Settle();
            const double seconds = probe.Time([&] { doc->FindFromDialog(search.text, search.flags, 1); });
            const long found = session.Editor()->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART);
            if (found != target)
                PrintCheck(search.name, "found at " + std::to_string(found) + ", not " + std::to_string(target));
            // The first search after the open is the first look at the end.
            if (first) {
                PrintFigure(std::string(search.name) + ".first", seconds);
                first = false;
            } else {
                times.push_back(seconds);
            }
        }
        PrintFigure(search.name, Median(times));
        PrintCheck(search.name, "ok");
    }

    const Replacement replacements[] = {
        {"replace.case", QStringLiteral("<key>city</key>"), QStringLiteral("<key>town</key>"), kMatchCase,
         "<key>town</key>"},
        {"replace.any-case", QStringLiteral("<KEY>CITY</KEY>"), QStringLiteral("<key>town</key>"), 0,
         "<key>town</key>"},
        {"replace.regex", QStringLiteral("<key>(city)</key>"), QStringLiteral("<key>\\1_name</key>"),
         kMatchCase | kRegExp, "<key>city_name</key>"},
    };
    const std::size_t matches = Count(text, "<key>city</key>");
    PrintValue("replace.matches", double(matches));
    const std::string before(text);
    for (const Replacement &r : replacements) {
        probe.MoveCaret(0);
        probe.Settle();
        const double seconds = probe.Time([&] { doc->ReplaceAllFromDialog(r.find, r.replace, r.flags); });
        PrintFigure(r.name, seconds);
        const std::size_t replaced = Count(probe.Text(), r.result);
        const QString pane = session.Frame()->MessageText();
        if (replaced != matches || !pane.contains(QString::number(matches)))
            PrintCheck(r.name, std::to_string(replaced) + " of " + std::to_string(matches) + " replaced; the pane says "
                                   + pane.toStdString());
        else
            PrintCheck(r.name, "ok");

        // Ctrl+Z, as the user would take it back.
        PrintFigure(std::string(r.name) + ".undo", probe.Key(Qt::Key_Z, Qt::ControlModifier));
        PrintCheck(std::string(r.name) + ".undo", probe.Text() == before ? "ok" : "one undo did not restore the text");
    }
    PrintValue("memory.peak_mb", PeakMemoryMB());
    return 0;
}
