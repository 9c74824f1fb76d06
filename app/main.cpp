#include "ListCommands.h"
#include "QuorvelApp.h"
#include "ResourceManager.h"
#include "resources.h"

#include <QApplication>

// The one application object, constructed before the program starts.
CQuorvelApp theApp;

int main(int argc, char *argv[])
{
    // The list commands print and leave, before any window system is asked
    // for: they run where there is no display.
    if (const std::optional<int> code = RunListCommand(argc, argv))
        return *code;
    QApplication application(argc, argv);
    SetBuiltinResourcePath(BuiltinResourcePath());
    return theApp.Run();
}
