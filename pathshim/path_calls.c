#include "Trelvix.h"

#include <stdlib.h>
#include <string.h>

#include "conversion.h"
#include "result_copy.h"

typedef DWORD(WINAPI *DirectoryQuery)(DWORD size, LPWSTR buffer);

/* The current directory and the temp path are asked for the same way. */
static DWORD query_directory(DirectoryQuery query, DWORD size, char *buffer)
{
    wchar_t *work = TvAllocWorkBuffer(size);
    if (!work)
        return 0;
    DWORD result = query(size, work);
    /* 0 is the wide call's failure; a count of at least `size` is the room
       it needed and did not get, and goes back to the caller as it is. */
    if (result != 0 && result < size) {
        char *utf8 = Utf16ToUtf8(work);
        if (!utf8) {
            result = 0;
        } else {
            size_t needed = TvCopyWhole(buffer, size, utf8);
            result = (DWORD)(needed ? needed : strlen(utf8));
            free(utf8);
        }
    }
    free(work);
    return result;
}

DWORD _TvGetCurrentDirectoryA(DWORD size, char *buffer)
{
    return query_directory(GetCurrentDirectoryW, size, buffer);
}

DWORD _TvGetTempPathA(DWORD size, char *buffer)
{
    return query_directory(GetTempPathW, size, buffer);
}

/* Copies the full path into the caller's buffer and places the file-part
   pointer there. Returns what the call returns: the wide count when
   copied, the bytes needed when the text does not fit, 0 when it could
   not be converted. */
static DWORD copy_full_path(const wchar_t *work, const wchar_t *wide_file_part,
                            DWORD wide_count, DWORD size, char *buffer,
                            char **file_part)
{
    char *utf8 = Utf16ToUtf8(work);
    if (!utf8)
        return 0;
    size_t needed = TvCopyWhole(buffer, size, utf8);
    free(utf8);
    if (needed)
        return (DWORD)needed;
    if (file_part) {
        *file_part = NULL;
        if (wide_file_part) {
            /* The final component starts after as many bytes as the UTF-8
               form of everything before it takes; it always follows a
               separator, so no surrogate pair is split here. */
            int before = (int)(wide_file_part - work);
            int bytes = before ? WideCharToMultiByte(CP_UTF8, 0, work, before,
                                                     NULL, 0, NULL, NULL)
                               : 0;
            *file_part = buffer + bytes;
        }
    }
    return wide_count;
}

DWORD _TvGetFullPathNameA(const char *path, DWORD size, char *buffer,
                          char **file_part)
{
    wchar_t *wide_path = Utf8ToUtf16(path);
    wchar_t *work = TvAllocWorkBuffer(size);
    DWORD result = 0;
    if (work) {
        wchar_t *wide_file_part = NULL;
        result = GetFullPathNameW(wide_path, size, work, &wide_file_part);
        if (result != 0 && result < size)
            result = copy_full_path(work, wide_file_part, result, size, buffer,
                                    file_part);
    }
    free(wide_path);
    free(work);
    return result;
}
