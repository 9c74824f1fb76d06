#include <windows.h>

/* Nothing to set up or tear down: every call is self-contained. The C
   runtime's own start-up for shared libraries runs around this. */
BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    (void)instance;
    (void)reason;
    (void)reserved;
    return TRUE;
}
