/*
 * Keeps one process-wide flag that registering sets, releasing clears and the query reads.
 */
#include "ScintillaClasses.h"

namespace {
bool g_registered = false;
}

bool Scintilla_RegisterClasses()
{
    g_registered = true;
    return true;
}

void Scintilla_ReleaseResources()
{
    g_registered = false;
}

bool Scintilla_ClassesRegistered()
{
    return g_registered;
}
