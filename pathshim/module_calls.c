#include "Trelvix.h"

#include <stdlib.h>

#include "conversion.h"
#include "result_copy.h"

HMODULE _TvLoadLibraryA(const char *path)
{
    wchar_t *wide_path = Utf8ToUtf16(path);
    HMODULE module = LoadLibraryW(wide_path);
    free(wide_path);
    return module;
}

DWORD _TvGetModuleFileNameA(HMODULE module, char *buffer, DWORD size)
{
    wchar_t *work = TvAllocWorkBuffer(size);
    if (!work)
        return (DWORD)-1;
    DWORD result = GetModuleFileNameW(module, work, size);
    /* A count equal to `size` means the wide call cut the name; there is
       nothing whole to copy and the caller sees the same count. */
    if (result != 0 && result < size) {
        char *utf8 = Utf16ToUtf8(work);
        if (!utf8) {
            result = 0;
        } else {
            size_t needed = TvCopyWhole(buffer, size, utf8);
            if (needed)
                result = (DWORD)needed;
            free(utf8);
        }
    }
    free(work);
    return result;
}
