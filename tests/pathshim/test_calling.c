/* The six exports named with @n must remove their n bytes of arguments
   from the stack; all others must leave them to the caller. A mismatch
   goes unnoticed in most callers until the stack is off by enough to
   crash, so it is measured directly. */
#include <shlobj.h>
#include <stdint.h>
#include <string.h>

#include "check.h"
#include "scratch.h"
#include "tests.h"

/* Pushes `count` arguments (last first), calls `function` and returns
   how many bytes of them the callee removed. */
static unsigned callee_pops(void *function, const DWORD *arguments,
                            unsigned count)
{
    /* Works only in 32-bit x86 code. The three inputs are loaded into registers before the first
       push, because their memory operands may be addressed relative to esp. EDI keeps esp from
       before the pushes and ESI keeps it from just before the call; a callee preserves both
       registers. For three arguments, elements 2, 1 and 0 are pushed, leaving element 0 on top.
       After the call, esp minus ESI is 12 if the callee removed them and 0 if it left them.
       Restoring esp from EDI then balances the stack in either case. */
    unsigned popped;
    __asm__ volatile(
        "movl %[function], %%eax\n\t"
        "movl %[arguments], %%edx\n\t"
        "movl %[count], %%ecx\n\t"
        "movl %%esp, %%edi\n\t"
        "1:\n\t"
        "testl %%ecx, %%ecx\n\t"
        "jz 2f\n\t"
        "decl %%ecx\n\t"
        "pushl (%%edx,%%ecx,4)\n\t"
        "jmp 1b\n\t"
        "2:\n\t"
        "movl %%esp, %%esi\n\t"
        "call *%%eax\n\t"
        "movl %%esp, %%eax\n\t"
        "subl %%esi, %%eax\n\t"
        "movl %%edi, %%esp\n\t"
        : "=&a"(popped)
        : [function] "m"(function), [arguments] "m"(arguments),
          [count] "m"(count)
        : "ecx", "edx", "esi", "edi", "memory", "cc");
    return popped;
}

/* Turns pointers, handles and constants into one 32-bit stack slot each; a pointer fits because
   the program is 32-bit. */
#define ARG(value) ((DWORD)(uintptr_t)(value))

void test_calling_conventions(const Trelvix *tv)
{
    tv_group("calling conventions");
    /* Arguments that make every call fail harmlessly: names of things
       that do not exist, empty sizes, real buffers where one is written. */
    TestPath missing = scratch_path(L"缺失😀\\nothing");
    /* scratch_path only builds text, and this test does not create the parent folder. Calls that
       would create or move something here therefore have nowhere to put it. */
    TestPath other = scratch_path(L"缺失😀\\other");
    const char *gone = missing.utf8;
    const char *gone2 = other.utf8;
    static char buffer[4096];
    static WIN32_FIND_DATAA find_data;
    static WIN32_FILE_ATTRIBUTE_DATA attribute_data;
    static struct _stat status;
    static STARTUPINFOA startup;
    static PROCESS_INFORMATION process;
    static DWORD zero;
    /* Mkstemp takes a writable string, so this is an array rather than a literal. Without six X at
       the end, no file is created. */
    static char no_x_template[] = "template";
    startup.cb = sizeof startup;

    /* count is the number of slots pushed and pops the number of bytes the callee should remove:
       four per argument for the names with @n, such as 3 and 12 for _TvCopyFileA@12, and 0 for the
       rest. Slots beyond count are zero and are not pushed. _TvOpen gets two arguments because its
       flags of 0 ask for no creation, so no mode follows. */
    const struct {
        const char *name;
        unsigned count;
        DWORD arguments[10];
        unsigned pops;
    } calls[] = {
        {"_TvAccess", 2, {ARG(gone), 0}, 0},
        {"_TvChmod", 2, {ARG(gone), 0}, 0},
        {"_TvCopyFileA@12", 3, {ARG(gone), ARG(gone2), TRUE}, 12},
        {"_TvCreateDirectoryA", 2, {ARG(gone), 0}, 0},
        {"_TvCreateFileA", 7, {ARG(gone), GENERIC_READ, 0, 0, OPEN_EXISTING, 0, 0}, 0},
        {"_TvCreateFileMappingA", 6,
         {ARG(INVALID_HANDLE_VALUE), 0, PAGE_READONLY, 0, 0, ARG(gone)}, 0},
        {"_TvCreateProcessA", 10,
         {ARG(gone), 0, 0, 0, FALSE, 0, 0, 0, ARG(&startup), ARG(&process)}, 0},
        {"_TvDeleteFileA", 1, {ARG(gone)}, 0},
        {"_TvFOpen", 2, {ARG(gone), ARG("r")}, 0},
        {"_TvFindFirstFileA", 2, {ARG(gone), ARG(&find_data)}, 0},
        {"_TvFindNextFileA", 2, {ARG(INVALID_HANDLE_VALUE), ARG(&find_data)}, 0},
        {"_TvGetCurrentDirectoryA", 2, {0, ARG(buffer)}, 0},
        {"_TvGetFileAttributesA@4", 1, {ARG(gone)}, 4},
        {"_TvGetFileAttributesExA@12", 3,
         {ARG(gone), GetFileExInfoStandard, ARG(&attribute_data)}, 12},
        {"_TvGetFullPathNameA", 4, {ARG(gone), 0, ARG(buffer), 0}, 0},
        {"_TvGetModuleFileNameA", 3, {0, ARG(buffer), 0}, 0},
        {"_TvGetTempPathA", 2, {0, ARG(buffer)}, 0},
        {"_TvGetUserNameA", 2, {ARG(buffer), ARG(&zero)}, 0},
        {"_TvLoadLibraryA", 1, {ARG(gone)}, 0},
        {"_TvMkdir", 1, {ARG(gone)}, 0},
        {"_TvMkstemp", 1, {ARG(no_x_template)}, 0},
        {"_TvMoveFileExA", 3, {ARG(gone), ARG(gone2), 0}, 0},
        {"_TvOpen", 2, {ARG(gone), 0}, 0},
        {"_TvOpenFileMappingA", 3, {FILE_MAP_READ, FALSE, ARG(gone)}, 0},
        {"_TvRemoveDirectoryA", 1, {ARG(gone)}, 0},
        {"_TvRename", 2, {ARG(gone), ARG(gone2)}, 0},
        {"_TvSHGetFolderPathA@20", 5,
         {0, CSIDL_APPDATA, 0, SHGFP_TYPE_CURRENT, ARG(buffer)}, 20},
        {"_TvSHGetFolderPathAndSubDirA@24", 6,
         {0, CSIDL_APPDATA, 0, SHGFP_TYPE_CURRENT, 0, ARG(buffer)}, 24},
        {"_TvSetFileAttributesA@8", 2, {ARG(gone), FILE_ATTRIBUTE_NORMAL}, 8},
        {"_TvStat", 2, {ARG(gone), ARG(&status)}, 0},
        {"_TvUnlink", 1, {ARG(gone)}, 0},
    };
    for (size_t i = 0; i < sizeof calls / sizeof calls[0]; ++i) {
        /* The lookup uses the exact exported name, so a missing or differently decorated export
           fails here and is skipped instead of being called through a null pointer. */
        FARPROC function = GetProcAddress(tv->module, calls[i].name);
        if (!CHECK(function != NULL, calls[i].name))
            continue;
        void *address;
        /* ISO C defines no conversion from a function pointer to void *, so the bytes are copied;
           both are four bytes here. */
        memcpy(&address, &function, sizeof address);
        unsigned popped = callee_pops(address, calls[i].arguments, calls[i].count);
        if (!CHECK(popped == calls[i].pops, calls[i].name))
            tv_note("removed %u bytes of arguments, expected %u", popped,
                    calls[i].pops);
    }
}
