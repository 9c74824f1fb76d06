/*
 * Finds system folders through the wide shell calls and returns their paths as UTF-8. Both
 * functions let the shell write into a local MAX_PATH array, and copy_folder then converts the
 * text and settles the result code.
 */
#include "Trelvix.h"

#include <shlobj.h>
#include <stdlib.h>

#include "conversion.h"
#include "result_copy.h"

/* The narrow calls take no size: their buffer is MAX_PATH bytes. */
static HRESULT copy_folder(HRESULT result, const wchar_t *local, char *path)
{
    if (FAILED(result))
        return result;
    char *utf8 = Utf16ToUtf8(local);
    if (!utf8)
        return E_OUTOFMEMORY;
    /* A path that fits as UTF-16 can be too long as UTF-8: 100 characters of three bytes each make
       300, over the 260 available, and the call then fails with path untouched. */
    if (TvCopyWhole(path, MAX_PATH, utf8))
        result = HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
    free(utf8);
    return result;
}

HRESULT WINAPI _TvSHGetFolderPathA(HWND window, int folder, HANDLE token,
                                   DWORD flags, char *path)
{
    wchar_t local[MAX_PATH] = {0};
    HRESULT result = SHGetFolderPathW(window, folder, token, flags, local);
    local[MAX_PATH - 1] = 0;
    return copy_folder(result, local, path);
}

HRESULT WINAPI _TvSHGetFolderPathAndSubDirA(HWND window, int folder,
                                            HANDLE token, DWORD flags,
                                            const char *sub_directory,
                                            char *path)
{
    wchar_t *wide_sub_directory = Utf8ToUtf16(sub_directory);
    wchar_t local[MAX_PATH] = {0};
    HRESULT result = SHGetFolderPathAndSubDirW(window, folder, token, flags,
                                               wide_sub_directory, local);
    local[MAX_PATH - 1] = 0;
    free(wide_sub_directory);
    return copy_folder(result, local, path);
}
