#pragma once
// The commands that print a list and leave, without a window, for scripts
// and for git:
//   quorvel --diff A B   the differences between two lists of any form, one
//                        a line (compare/DiffLine.h); exit 0 when they are
//                        equal, 1 when they differ, 2 on an error
//   quorvel --text FILE  the runtime's XML text of a list of any form
// They run before any window system is asked for, so they work where there
// is no display (a terminal, a hook, a server).
#include <optional>

// The exit code when argv asks for one of these commands; nothing otherwise.
std::optional<int> RunListCommand(int argc, char **argv);
