/*
 * Creates and opens file mappings by UTF-8 name: the name is converted for the duration of the
 * wide call and the other arguments pass through. Both report failure as a null handle, and the
 * caller closes what it gets.
 */
#include "Trelvix.h"

#include <stdlib.h>

#include "conversion.h"

HANDLE _TvCreateFileMappingA(HANDLE file, SECURITY_ATTRIBUTES *security,
                             DWORD protection, DWORD maximum_size_high,
                             DWORD maximum_size_low, const char *name)
{
    wchar_t *wide_name = Utf8ToUtf16(name);
    HANDLE mapping = CreateFileMappingW(file, security, protection,
                                        maximum_size_high, maximum_size_low,
                                        wide_name);
    free(wide_name);
    return mapping;
}

HANDLE _TvOpenFileMappingA(DWORD access, BOOL inherit, const char *name)
{
    wchar_t *wide_name = Utf8ToUtf16(name);
    HANDLE mapping = OpenFileMappingW(access, inherit, wide_name);
    free(wide_name);
    return mapping;
}
