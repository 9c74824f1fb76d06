/*
 * Fills a Trelvix with the addresses of the DLL's exports. A table pairs each exported name with
 * the byte offset of its slot in the struct, and trelvix_load walks that table after loading the
 * module, looking up each name and copying the address to its offset. A new export therefore needs
 * both a slot in the struct and a row here.
 */
#include "trelvix_api.h"

#include <stddef.h>
#include <string.h>

#include "check.h"

/* The exported names, exactly as a caller looks them up. */
static const struct {
    /* A suffix such as @12 is the stdcall decoration, the bytes of arguments in a 32-bit build:
       CopyFileA takes three of 4 bytes. The rows that carry one are those whose slot is declared
       WINAPI, and the two must stay in step. */
    const char *name;
    size_t slot;
} exports[] = {
    {"_TvAccess", offsetof(Trelvix, Access)},
    {"_TvChmod", offsetof(Trelvix, Chmod)},
    {"_TvCopyFileA@12", offsetof(Trelvix, CopyFileA)},
    {"_TvCreateDirectoryA", offsetof(Trelvix, CreateDirectoryA)},
    {"_TvCreateFileA", offsetof(Trelvix, CreateFileA)},
    {"_TvCreateFileMappingA", offsetof(Trelvix, CreateFileMappingA)},
    {"_TvCreateProcessA", offsetof(Trelvix, CreateProcessA)},
    {"_TvDeleteFileA", offsetof(Trelvix, DeleteFileA)},
    {"_TvFOpen", offsetof(Trelvix, FOpen)},
    {"_TvFindFirstFileA", offsetof(Trelvix, FindFirstFileA)},
    {"_TvFindNextFileA", offsetof(Trelvix, FindNextFileA)},
    {"_TvGetCurrentDirectoryA", offsetof(Trelvix, GetCurrentDirectoryA)},
    {"_TvGetFileAttributesA@4", offsetof(Trelvix, GetFileAttributesA)},
    {"_TvGetFileAttributesExA@12", offsetof(Trelvix, GetFileAttributesExA)},
    {"_TvGetFullPathNameA", offsetof(Trelvix, GetFullPathNameA)},
    {"_TvGetModuleFileNameA", offsetof(Trelvix, GetModuleFileNameA)},
    {"_TvGetTempPathA", offsetof(Trelvix, GetTempPathA)},
    {"_TvGetUserNameA", offsetof(Trelvix, GetUserNameA)},
    {"_TvLoadLibraryA", offsetof(Trelvix, LoadLibraryA)},
    {"_TvMkdir", offsetof(Trelvix, Mkdir)},
    {"_TvMkstemp", offsetof(Trelvix, Mkstemp)},
    {"_TvMoveFileExA", offsetof(Trelvix, MoveFileExA)},
    {"_TvOpen", offsetof(Trelvix, Open)},
    {"_TvOpenFileMappingA", offsetof(Trelvix, OpenFileMappingA)},
    {"_TvRemoveDirectoryA", offsetof(Trelvix, RemoveDirectoryA)},
    {"_TvRename", offsetof(Trelvix, Rename)},
    {"_TvSHGetFolderPathA@20", offsetof(Trelvix, SHGetFolderPathA)},
    {"_TvSHGetFolderPathAndSubDirA@24",
     offsetof(Trelvix, SHGetFolderPathAndSubDirA)},
    {"_TvSetFileAttributesA@8", offsetof(Trelvix, SetFileAttributesA)},
    {"_TvStat", offsetof(Trelvix, Stat)},
    {"_TvUnlink", offsetof(Trelvix, Unlink)},
};

bool trelvix_load(Trelvix *tv, const wchar_t *dll_name)
{
    tv_group("loading the DLL by name");
    /* Zeroed before anything is stored, so a slot whose export is not found stays null. */
    memset(tv, 0, sizeof *tv);
    tv->module = LoadLibraryW(dll_name);
    if (!CHECK(tv->module != NULL, "Trelvix.dll loads by name")) {
        tv_note("LoadLibraryW error %lu", GetLastError());
        return false;
    }
    bool all = true;
    for (size_t i = 0; i < sizeof exports / sizeof exports[0]; ++i) {
        FARPROC address = GetProcAddress(tv->module, exports[i].name);
        if (!CHECK(address != NULL, exports[i].name)) {
            /* The loop goes on after a miss, so one run names every absent export. The false
               result tells the caller that some slots are null. */
            all = false;
            continue;
        }
        /* Every slot is a function pointer of the same size; copying the
           address in keeps the documented signature on the slot itself. */
        memcpy((char *)tv + exports[i].slot, &address, sizeof address);
    }
    return all;
}
