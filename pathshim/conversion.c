#include "conversion.h"

#include <stdio.h>
#include <stdlib.h>
#include <windows.h>

/* A failed size query is the one conversion failure worth telling a
   developer about: it means the input itself was refused, not that memory
   ran out. */
static void report_preflight_failure(const char *direction)
{
    char message[1024];
    snprintf(message, sizeof message,
             "Error preflighting %s conversion, error %lu", direction,
             (unsigned long)GetLastError());
    OutputDebugStringA(message);
}

wchar_t *Utf8ToUtf16(const char *text)
{
    if (!text)
        return NULL;
    int units = MultiByteToWideChar(CP_UTF8, 0, text, -1, NULL, 0);
    if (units == 0) {
        report_preflight_failure("utf8->utf16");
        return NULL;
    }
    wchar_t *wide = malloc(2 * (size_t)units);
    /* A null buffer with a non-zero size makes the call fail, so a failed
       allocation and a failed conversion end the same way. */
    if (MultiByteToWideChar(CP_UTF8, 0, text, -1, wide, units) == 0) {
        free(wide);
        return NULL;
    }
    return wide;
}

char *Utf16ToUtf8(const wchar_t *text)
{
    if (!text)
        return NULL;
    int bytes = WideCharToMultiByte(CP_UTF8, 0, text, -1, NULL, 0, NULL, NULL);
    if (bytes == 0) {
        report_preflight_failure("utf16->utf8");
        return NULL;
    }
    char *utf8 = malloc((size_t)bytes);
    if (WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, bytes, NULL, NULL) == 0) {
        free(utf8);
        return NULL;
    }
    return utf8;
}
