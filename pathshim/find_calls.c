/*
 * Directory searches with a UTF-8 pattern: the wide search fills a local record, and
 * TvFillFindData turns it into the caller's narrow one when an entry was found, so a failed call
 * leaves data untouched.
 */
#include "Trelvix.h"

#include <stdlib.h>

#include "conversion.h"
#include "find_record.h"

HANDLE _TvFindFirstFileA(const char *pattern, WIN32_FIND_DATAA *data)
{
    wchar_t *wide_pattern = Utf8ToUtf16(pattern);
    WIN32_FIND_DATAW wide;
    HANDLE search = FindFirstFileW(wide_pattern, &wide);
    if (search != INVALID_HANDLE_VALUE)
        TvFillFindData(data, &wide);
    free(wide_pattern);
    return search;
}

BOOL _TvFindNextFileA(HANDLE search, WIN32_FIND_DATAA *data)
{
    WIN32_FIND_DATAW wide;
    BOOL found = FindNextFileW(search, &wide);
    if (found)
        TvFillFindData(data, &wide);
    return found;
}
