#include "result_copy.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

wchar_t *TvAllocWorkBuffer(unsigned long capacity)
{
    /* Callers state sizes for narrow buffers; doubling them in UTF-16
       units must not wrap around into a small allocation the wide call
       would then overrun. */
    if (capacity > SIZE_MAX / (2 * sizeof(wchar_t))) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return NULL;
    }
    size_t units = capacity ? 2 * (size_t)capacity : 1;
    wchar_t *work = malloc(units * sizeof(wchar_t));
    if (!work)
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return work;
}

size_t TvCopyWhole(char *buffer, size_t capacity, const char *text)
{
    size_t needed = strlen(text) + 1;
    if (needed > capacity) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return needed;
    }
    memcpy(buffer, text, needed);
    return 0;
}
