/*
 * Fetches the user's name through the wide call and hands it back as UTF-8, or reports the bytes
 * needed when it does not fit.
 */
#include "Trelvix.h"

#include <stdlib.h>
#include <string.h>

#include "conversion.h"
#include "result_copy.h"

BOOL _TvGetUserNameA(char *buffer, DWORD *length)
{
    /* Read first, because GetUserNameW overwrites *length with its own count of UTF-16 units. */
    DWORD capacity = *length;
    wchar_t *work = TvAllocWorkBuffer(capacity);
    if (!work)
        return FALSE;
    BOOL got = GetUserNameW(work, length);
    if (got) {
        char *utf8 = Utf16ToUtf8(work);
        if (!utf8) {
            got = FALSE;
        } else {
            size_t needed = TvCopyWhole(buffer, capacity, utf8);
            if (needed) {
                *length = (DWORD)needed;
                got = FALSE;
            } else {
                *length = (DWORD)strlen(utf8);
            }
            free(utf8);
        }
    }
    free(work);
    return got;
}
