#include "QuorvelApp.h"
#include "ResourceManager.h"
#include "resources.h"

#include <QApplication>

// The one application object, constructed before the program starts.
CQuorvelApp theApp;

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    SetBuiltinResourcePath(BuiltinResourcePath());
    return theApp.Run();
}
