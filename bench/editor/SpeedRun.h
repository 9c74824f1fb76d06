#pragma once
// The measurements the program's editor and the bare component both go
// through, in the same order, and the lines they print for the runner:
//
//   figure <name> <seconds>   a time
//   value  <name> <number>    a size or a count
//   check  <name> <text>      "ok", or what was wrong
//
// Every program of this folder takes
//   MODE FILE REPEAT ...
// where MODE is one of the Mode names below and REPEAT how many times each
// key and jump is repeated for its median.
#include <QString>
#include <functional>
#include <string>

class CEditorProbe;
class CStyleReference;

enum class Mode {
    All,        // open, the jumps (Ctrl+End first), the keys, the save
    DragEnd,    // open, then a drag of the scroll bar to the end
    DragMiddle, // open, then a drag of the scroll bar to the middle
    Save,       // open, one edit, the save
    Fold,       // open, then fold every block (the first time) and unfold them
    CatchUp,    // the program only: open, Ctrl+End, and the idle time until
                // the lines shown are checked from the top (also with a
                // quote left open near the top)
};

struct SpeedArguments {
    Mode mode = Mode::All;
    QString file;
    int repeat = 5;
    bool valid = false;
};

// Reads MODE FILE REPEAT from argv[1..3]; anything after them is left to
// the caller.
SpeedArguments ParseSpeedArguments(int argc, char **argv);
const char *SpeedUsage();

void PrintFigure(const std::string &name, double seconds);
void PrintValue(const std::string &name, double value);
void PrintCheck(const std::string &name, const std::string &text);

// The peak resident size of this process so far (VmHWM), in MB.
double PeakMemoryMB();
// The resident size of this process now (VmRSS), in MB.
double ResidentMemoryMB();

// What every peer prints right after its open: the time, the peak memory,
// the size of the text and of the editor's window.
void PrintOpen(const CEditorProbe &probe, double seconds);

// The jumps of the mode (for All: Ctrl+End the first time after open, then
// Ctrl+Home, drags to the end and the middle and Ctrl+End again, repeat
// times), each followed by a comparison of the shown bytes' styles with a
// fully styled copy.
void MeasureJumps(CEditorProbe &probe, Mode mode, int repeat);
// A letter, Backspace, Enter and arrow-down at the top, in the middle and
// near the end of the text; every edit is undone before the next one.
void MeasureKeys(CEditorProbe &probe, int repeat);
// Fold all right after the open, then unfold all, each action timed by the
// caller's way of doing it; checks that folding left only a few lines shown.
void MeasureFolds(CEditorProbe &probe, const std::function<double()> &foldAll,
                  const std::function<double()> &unfoldAll);
// Types one letter into a string value in the middle of the text, so the
// list stays valid for the save that follows.
bool EditForSave(CEditorProbe &probe);
