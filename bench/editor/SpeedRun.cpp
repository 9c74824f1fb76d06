/*
 * Times jumps, keys and folds through a probe on an editing component, checks what each action
 * did, and prints tab-separated lines for a runner. A timing is taken first and the check made
 * after it, so checking costs nothing in the figures. Repeated timings end as a median, while a
 * tally gathers the verdicts of the jumps and keys and prints them last. The jumps compare with a
 * styled copy made from the text at their start, so callers run them before anything that edits;
 * the edit for the save comes last because it is not undone.
 */
#include "SpeedRun.h"

#include "EditorProbe.h"
#include "StyleReference.h"

#include <Qsci/qsciscintillabase.h>

#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

namespace {

using Sci = QsciScintillaBase;

// Takes a copy, so the caller's samples keep their order. An even count gives the upper of the two
// middle values, not their mean: 1, 2, 3, 4 gives 3.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

enum class Jump { CtrlEnd, CtrlHome, DragEnd, DragMiddle };

const char *jumpName(Jump jump)
{
    switch (jump) {
    case Jump::CtrlEnd: return "ctrl-end";
    case Jump::CtrlHome: return "ctrl-home";
    case Jump::DragEnd: return "drag-end";
    case Jump::DragMiddle: return "drag-middle";
    }
    return "";
}

// Collects the checks of one kind over all its repetitions, for one line
// each: "ok" or the first fault and how many there were.
class CCheckTally {
public:
    // An empty fault means the run passed.
    void Add(const std::string &name, const std::string &fault)
    {
        auto &entry = m_entries[name];
        // The order of the two conditions matters: the count rises only for a real fault, and its
        // old value is 0 just once, so later faults are counted without replacing the first text.
        if (!fault.empty() && entry.faults++ == 0)
            entry.first = fault;
        ++entry.runs;
    }
    // Lines come out in name order, not in the order the checks ran. Two faults in six runs print
    // as the first fault's text followed by "(2 of 6 runs)".
    void Print() const
    {
        for (const auto &[name, entry] : m_entries)
            PrintCheck(name, entry.faults == 0 ? std::string("ok")
                                               : entry.first + " (" + std::to_string(entry.faults) + " of " +
                                                     std::to_string(entry.runs) + " runs)");
    }

private:
    struct Entry {
        int runs = 0;
        int faults = 0;
        std::string first;
    };
    std::map<std::string, Entry> m_entries;
};

double timeJump(CEditorProbe &probe, Jump jump)
{
    switch (jump) {
    case Jump::CtrlEnd: return probe.Key(Qt::Key_End, Qt::ControlModifier);
    case Jump::CtrlHome: return probe.Key(Qt::Key_Home, Qt::ControlModifier);
    case Jump::DragEnd: return probe.DragScrollBar(1.0);
    case Jump::DragMiddle: return probe.DragScrollBar(0.5);
    }
    return 0.0;
}

// Whether the view shows what the jump is for; empty when it does.
std::string wrongPlace(const CEditorProbe &probe, Jump jump)
{
    const long lines = probe.LineCount();
    const long first = probe.FirstVisibleLine();
    const long shown = probe.Editor()->SendScintilla(Sci::SCI_LINESONSCREEN);
    // One line of slack: with 1000 lines and 40 on screen, a first line of 959 is enough, though
    // the last line shown is then 998 counted from 0.
    const bool endShown = first + shown >= lines - 1;
    bool right = false;
    switch (jump) {
    case Jump::CtrlEnd: right = probe.CaretLine() == lines - 1 && endShown; break;
    case Jump::CtrlHome: right = probe.CaretLine() == 0 && first == 0; break;
    case Jump::DragEnd: right = endShown; break;
    // The bounds are exclusive and in whole lines: of 1000 lines, a first line from 401 to 599
    // passes.
    case Jump::DragMiddle: right = first > lines * 2 / 5 && first < lines * 3 / 5; break;
    }
    if (right)
        return {};
    return "first line shown " + std::to_string(first) + " of " + std::to_string(lines) + ", caret on line " +
           std::to_string(probe.CaretLine());
}

// Reads the view as it stands, so it must run after the jump and before anything else moves the
// view.
void checkJump(const CEditorProbe &probe, const CStyleReference &reference, Jump jump, const std::string &name,
               CCheckTally &tally)
{
    tally.Add("place." + name, wrongPlace(probe, jump));
    const long differing = reference.DifferingShownBytes(*probe.Editor());
    tally.Add("colours." + name, differing == 0 ? std::string() : std::to_string(differing) + " bytes differ");
}

// For a jump that can be timed just once in a run: later ones may find work already done, so its
// time is printed alone and kept out of the medians.
void measureFirst(CEditorProbe &probe, const CStyleReference &reference, Jump jump, CCheckTally &tally)
{
    const std::string name = std::string("jump.") + jumpName(jump) + ".first";
    PrintFigure(name, timeJump(probe, jump));
    checkJump(probe, reference, jump, name, tally);
}

} // namespace

// The result is usable only when valid is set; too few arguments or an unknown mode leave it
// false.
SpeedArguments ParseSpeedArguments(int argc, char **argv)
{
    static const std::pair<const char *, Mode> kModes[] = {
        {"all", Mode::All}, {"drag-end", Mode::DragEnd}, {"drag-middle", Mode::DragMiddle}, {"save", Mode::Save},
        {"fold", Mode::Fold}, {"catch-up", Mode::CatchUp}};
    SpeedArguments arguments;
    if (argc < 4)
        return arguments;
    for (const auto &[name, mode] : kModes)
        if (std::strcmp(argv[1], name) == 0) {
            arguments.mode = mode;
            arguments.valid = true;
        }
    arguments.file = QString::fromLocal8Bit(argv[2]);
    // Text that is not a number reads as 0 and is raised to 1, as is a negative count, so the
    // medians have at least one sample.
    arguments.repeat = std::max(1, std::atoi(argv[3]));
    return arguments;
}

const char *SpeedUsage()
{
    return "all|drag-end|drag-middle|save|fold|catch-up FILE REPEAT";
}

void PrintFigure(const std::string &name, double seconds)
{
    std::printf("figure\t%s\t%.6f\n", name.c_str(), seconds);
    // Output to a pipe is buffered; flushing here hands over each line even if the process dies
    // later.
    std::fflush(stdout);
}

void PrintValue(const std::string &name, double value)
{
    std::printf("value\t%s\t%.3f\n", name.c_str(), value);
    std::fflush(stdout);
}

void PrintCheck(const std::string &name, const std::string &text)
{
    std::printf("check\t%s\t%s\n", name.c_str(), text.c_str());
    std::fflush(stdout);
}

namespace {

// A size line of /proc/self/status ("VmHWM:", "VmRSS:"), in MB.
double statusMB(const QByteArray &field)
{
    // Gives 0 when the file cannot be opened or has no such field.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0.0;
    // Reads until an empty result rather than trusting the size, which /proc reports as 0. The
    // kernel's figure is in units of 1024 bytes and the result in millions of bytes: 204800 kB
    // becomes 209.7152.
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine())
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().split(' ').value(0).toDouble() * 1024.0 / 1e6;
    return 0.0;
}

} // namespace

double PeakMemoryMB()
{
    return statusMB("VmHWM:");
}

double ResidentMemoryMB()
{
    return statusMB("VmRSS:");
}

void PrintOpen(const CEditorProbe &probe, double seconds)
{
    PrintFigure("open", seconds);
    // The peak never falls, so it has to be read before the styled copy of the text is built,
    // which would count towards it.
    PrintValue("memory.peak_mb", PeakMemoryMB());
    PrintValue("text.mb", probe.Length() / 1e6);
    PrintValue("text.lines", double(probe.LineCount()));
    PrintValue("editor.width", probe.Editor()->width());
    PrintValue("editor.height", probe.Editor()->height());
    PrintValue("editor.lines_shown", double(probe.Editor()->SendScintilla(Sci::SCI_LINESONSCREEN)));
}

void MeasureJumps(CEditorProbe &probe, Mode mode, int repeat)
{
    QElapsedTimer timer;
    timer.start();
    const CStyleReference reference(*probe.Editor());
    PrintValue("reference.seconds", timer.nsecsElapsed() / 1e9);

    CCheckTally tally;
    // These modes time a single drag with no jump before it, so nothing an earlier jump prepared
    // can shorten it.
    if (mode == Mode::DragEnd || mode == Mode::DragMiddle) {
        measureFirst(probe, reference, mode == Mode::DragEnd ? Jump::DragEnd : Jump::DragMiddle, tally);
        tally.Print();
        return;
    }
    measureFirst(probe, reference, Jump::CtrlEnd, tally);
    // From the end back to the top the first time, then round after round,
    // each jump leaving the view somewhere the next one moves away from.
    static const Jump kRound[] = {Jump::CtrlHome, Jump::DragEnd, Jump::DragMiddle, Jump::CtrlEnd};
    std::map<Jump, std::vector<double>> again;
    // The extra round makes up for the first Ctrl+Home, which is reported separately. With repeat
    // 5 there are six rounds: five samples for Ctrl+Home and six for each other jump.
    for (int round = 0; round < repeat + 1; ++round)
        for (Jump jump : kRound) {
            const bool first = round == 0 && jump == Jump::CtrlHome;
            if (first) {
                measureFirst(probe, reference, jump, tally);
                continue;
            }
            again[jump].push_back(timeJump(probe, jump));
            checkJump(probe, reference, jump, std::string("jump.") + jumpName(jump) + ".again", tally);
        }
    for (const auto &[jump, seconds] : again)
        PrintFigure(std::string("jump.") + jumpName(jump) + ".again", median(seconds));
    tally.Print();
}

void MeasureKeys(CEditorProbe &probe, int repeat)
{
    const long lines = probe.LineCount();
    // Line numbers count from 0: 1000 lines give 4, 500 and 996. The limits keep a short text's
    // places inside it.
    const struct {
        const char *name;
        long line;
    } kPlaces[] = {{"top", std::min(4L, lines - 1)}, {"middle", lines / 2}, {"end", std::max(0L, lines - 4)}};
    const struct {
        const char *name;
        Qt::Key key;
        bool edits;
    } kKeys[] = {{"letter", Qt::Key_X, true},
                 {"backspace", Qt::Key_Backspace, true},
                 {"enter", Qt::Key_Return, true},
                 {"down", Qt::Key_Down, false}};

    CCheckTally tally;
    for (const auto &place : kPlaces)
        for (const auto &key : kKeys) {
            const std::string name = std::string("key.") + key.name + "." + place.name;
            std::vector<double> seconds;
            for (int i = 0; i < repeat; ++i) {
                // The caret is set anew for each repetition, since the key before it moved it, and
                // outside the timed part.
                const long start = probe.LineTextStart(place.line);
                probe.MoveCaret(start);
                const long length = probe.Length();
                seconds.push_back(probe.Key(key.key));
                // What the key did: one byte more or less, a line break, or
                // the caret one line down.
                std::string fault;
                // Negative after a deletion. Enter is judged by the caret instead, as a line break
                // may be one byte or two.
                const long grown = probe.Length() - length;
                if (key.key == Qt::Key_X && grown != 1)
                    fault = "the text grew by " + std::to_string(grown);
                else if (key.key == Qt::Key_Backspace && grown != -1)
                    fault = "the text grew by " + std::to_string(grown);
                else if (key.key == Qt::Key_Return && probe.CaretLine() != place.line + 1)
                    fault = "the caret is on line " + std::to_string(probe.CaretLine());
                else if (key.key == Qt::Key_Down && probe.CaretLine() != place.line + 1)
                    fault = "the caret is on line " + std::to_string(probe.CaretLine());
                tally.Add(name, fault);
                // Undone only after the check, which needs the changed text. Arrow-down has no
                // edit of its own to take back.
                if (key.edits)
                    probe.Undo();
            }
            PrintFigure(name, median(seconds));
        }
    tally.Print();
}

void MeasureFolds(CEditorProbe &probe, const std::function<double()> &foldAll,
                  const std::function<double()> &unfoldAll)
{
    using Sci = QsciScintillaBase;
    QsciScintillaBase *editor = probe.Editor();
    // Asks about every line of the document, which is slow on a large text, so it runs outside the
    // timed actions.
    const auto shown = [editor] {
        const long lines = editor->SendScintilla(Sci::SCI_GETLINECOUNT);
        long visible = 0;
        for (long line = 0; line < lines; ++line)
            visible += editor->SendScintilla(Sci::SCI_GETLINEVISIBLE, static_cast<unsigned long>(line)) != 0;
        return visible;
    };
    PrintFigure("fold.all", foldAll());
    const long folded = shown();
    PrintCheck("fold.all", folded <= 4 ? "ok" : std::to_string(folded) + " lines still shown");
    PrintFigure("fold.unfold-all", unfoldAll());
    const long unfolded = shown();
    PrintCheck("fold.unfold-all", unfolded == probe.LineCount() ? "ok" : std::to_string(unfolded) + " lines shown");
}

bool EditForSave(CEditorProbe &probe)
{
    const std::string_view text = probe.Text();
    // Searches from the halfway byte on, so a text whose only string values lie in its first half
    // gives false.
    const size_t found = text.find("<string>", text.size() / 2);
    if (found == std::string_view::npos)
        return false;
    // Steps over the 8 bytes of the tag: a match at 5000 puts the caret at 5008, just inside the
    // value.
    probe.MoveCaret(long(found + std::strlen("<string>")));
    const long length = probe.Length();
    probe.Key(Qt::Key_Q);
    // The letter stays in, leaving the save something to write; false if the key did not add
    // exactly one byte.
    return probe.Length() == length + 1;
}
