#include "ListCommands.h"
#include "QuorvelApp.h"
#include "ResourceManager.h"
#include "resources.h"

#include <QApplication>
#include <QThreadPool>

// The one application object, constructed before the program starts.
CQuorvelApp theApp;

int main(int argc, char *argv[])
{
    // The list commands print and leave, before any window system is asked
    // for: they run where there is no display.
    if (const std::optional<int> code = RunListCommand(argc, argv))
        return *code;
    QApplication application(argc, argv);
    // Qt's painter splits a large fill among the threads of this pool and
    // waits for every part; a part handed to a thread that could not be
    // started is never done, and the window's thread waits for good. The
    // parts need little stack, and with less of it reserved a thread can
    // still be started when the address space is nearly used up.
    QThreadPool::globalInstance()->setStackSize(512 * 1024);
    SetBuiltinResourcePath(BuiltinResourcePath());
    return theApp.Run();
}
