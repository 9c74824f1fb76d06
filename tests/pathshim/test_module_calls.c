/* Loading a library from a non-ASCII path and asking for module names. */
#include <string.h>
#include <wchar.h>

#include "check.h"
#include "scratch.h"
#include "small_buffers.h"
#include "tests.h"

/* Bundles what call_module_name needs, since the sized-buffer checks hand their callback a single
   context pointer. */
typedef struct {
    const Trelvix *tv;
    HMODULE module;
} ModuleCall;

/* Swaps the arguments: the callback takes the size first, GetModuleFileNameA takes it last. */
static DWORD call_module_name(DWORD size, char *buffer, void *context)
{
    ModuleCall *call = context;
    return call->tv->GetModuleFileNameA(call->module, buffer, size);
}

void test_module_calls(const Trelvix *tv)
{
    tv_group("modules");
    /* A second copy of the DLL under a non-ASCII name is a different
       module, so finding it proves the path arrived intact. */
    wchar_t original[1024];
    GetModuleFileNameW(tv->module, original, 1024);
    TestPath copy = scratch_path(L"库😀.dll");
    if (!CHECK(CopyFileW(original, copy.wide, FALSE), "the DLL can be copied"))
        return;

    HMODULE module = tv->LoadLibraryA(copy.utf8);
    if (!CHECK(module != NULL && module != tv->module,
               "LoadLibraryA loads the copy as a module of its own"))
        return;
    wchar_t loaded[1024];
    GetModuleFileNameW(module, loaded, 1024);
    /* Compared without regard to case, as Windows file names are. */
    CHECK(!_wcsicmp(loaded, copy.wide), "the module is the file of the wide name");

    TestPath expected = path_from_wide(loaded);
    char buffer[4096];
    DWORD count = tv->GetModuleFileNameA(module, buffer, sizeof buffer);
    CHECK(!strcmp(buffer, expected.utf8), "GetModuleFileNameA gives the UTF-8 path");
    /* The copy's name alone makes the two lengths differ: its first character is 1 unit but 3
       bytes and the emoji 2 units but 4 bytes, so the byte length is at least 4 higher. */
    CHECK(count == wcslen(loaded) && count < strlen(buffer),
          "... and returns its length in UTF-16 units, not bytes");

    ModuleCall call = {tv, module};
    /* The path calls pass needed_units here. GetModuleFileName does not report the size it needs;
       when the name is cut, it returns the size it was given. */
    SizedResult result = {"GetModuleFileNameA", expected.utf8, wcslen(loaded),
                          (DWORD)wcslen(loaded), size_given};
    check_sized_copies(call_module_name, &call, &result);
    check_impossible_sizes(call_module_name, &call, "GetModuleFileNameA",
                           (DWORD)-1);

    /* Unloaded only after the sized checks, which still ask for this module's name. While it is
       loaded, Windows also refuses to delete its file. */
    FreeLibrary(module);
    CHECK(tv->LoadLibraryA(NULL) == NULL, "LoadLibraryA with a null name fails");
}
