/*
 * Runs one export through a SizedCall with chosen buffer sizes and compares its return value, last
 * error and buffer with what is expected. The fixed-size checks fill the buffer with a known byte
 * before each call, so a stray write shows up. The growing check instead feeds each returned size
 * back in, as a real caller would.
 */
#include "small_buffers.h"

#include <stdio.h>
#include <string.h>

#include "check.h"
#include "scratch.h"

#define FILL 0x5A
#define SLACK 32

DWORD needed_units(DWORD size, size_t wide_length)
{
    (void)size;
    return (DWORD)wide_length + 1;
}

DWORD size_given(DWORD size, size_t wide_length)
{
    (void)wide_length;
    return size;
}

void check_sized_copies(SizedCall call, void *context, const SizedResult *result)
{
    size_t bytes = strlen(result->expected);
    size_t wide = result->wide_length;
    char label[256];
    snprintf(label, sizeof label, "%s: the result is non-ASCII", result->what);
    /* The sizes from wide + 1 to bytes, where the wide text fits but its UTF-8 form does not,
       exist only if the UTF-8 form is longer. */
    CHECK(bytes > wide, label);

    /* For "a😀", 3 units and 5 bytes, the sizes are 0, 1, 3, 4, 5, 6 and 7. Sizes 0 to 3 expect
       wide_short's value, 4 and 5 expect 6 with ERROR_INSUFFICIENT_BUFFER, and 6 and 7 expect the
       copied text. */
    const DWORD sizes[] = {0, 1, (DWORD)wide, (DWORD)wide + 1, (DWORD)bytes,
                           (DWORD)bytes + 1, (DWORD)bytes + 2};
    static char buffer[4096 + SLACK];
    for (size_t i = 0; i < sizeof sizes / sizeof sizes[0]; ++i) {
        DWORD size = sizes[i];
        /* The fill reaches SLACK bytes past the text, so the expected text may be at most 4096
           bytes long. */
        memset(buffer, FILL, bytes + SLACK);
        SetLastError(0);
        DWORD got = call(size, buffer, context);
        DWORD error = GetLastError();
        bool ok;
        DWORD want;
        if (size >= bytes + 1) {
            want = result->on_success;
            /* The terminator sits at index bytes, so the 31 bytes after it must still hold the
               fill, even when the stated size allows one more. */
            ok = got == want && !strcmp(buffer, result->expected) &&
                 untouched(buffer + bytes + 1, SLACK - 1, FILL);
        } else if (size <= wide) {
            want = result->wide_short(size, wide);
            ok = got == want && untouched(buffer, bytes + SLACK, FILL);
        } else {
            want = (DWORD)bytes + 1;
            ok = got == want && error == ERROR_INSUFFICIENT_BUFFER &&
                 untouched(buffer, bytes + SLACK, FILL);
        }
        snprintf(label, sizeof label, "%s with a buffer of %lu bytes", result->what,
                 (unsigned long)size);
        if (!CHECK(ok, label))
            tv_note("returned %lu (expected %lu), last error %lu", (unsigned long)got,
                    (unsigned long)want, (unsigned long)error);
    }
}

void check_growing_caller(SizedCall call, void *context, const SizedResult *result)
{
    static char buffer[4096];
    DWORD size = 0;
    DWORD got = call(size, buffer, context);
    int calls = 1;
    /* A result of at least size means the text did not fit. With needed_units, "a😀" takes sizes 0,
       4 and then 6: three calls. The limit of five ends the loop for a call that never settles. */
    while (got >= size && got != 0 && got < sizeof buffer && calls < 5) {
        size = got;
        got = call(size, buffer, context);
        ++calls;
    }
    char label[256];
    snprintf(label, sizeof label, "%s: growing the buffer to the returned size",
             result->what);
    if (!CHECK(calls <= 3 && got == result->on_success &&
                   !strcmp(buffer, result->expected),
               label))
        tv_note("%d calls, last returned %lu", calls, (unsigned long)got);
}

void check_impossible_sizes(SizedCall call, void *context, const char *what,
                            DWORD failure)
{
    /* Twice these sizes in UTF-16 units wraps around a 32-bit size_t; a
       work buffer sized that way would be overrun at once. */
    const DWORD sizes[] = {0x40000001, 0xFFFFFFFF};
    /* Only 16 bytes really exist, so the call has to fail before it writes. For the first size,
       0x40000001 doubled is 0x80000002 units or 0x100000004 bytes, which 32 bits keep as 4. */
    char buffer[16];
    for (size_t i = 0; i < sizeof sizes / sizeof sizes[0]; ++i) {
        memset(buffer, FILL, sizeof buffer);
        SetLastError(0);
        DWORD got = call(sizes[i], buffer, context);
        char label[256];
        snprintf(label, sizeof label, "%s with a stated size of %#lx fails cleanly",
                 what, (unsigned long)sizes[i]);
        if (!CHECK(got == failure && GetLastError() == ERROR_NOT_ENOUGH_MEMORY &&
                       untouched(buffer, sizeof buffer, FILL),
                   label))
            tv_note("returned %lu, last error %lu", (unsigned long)got,
                    (unsigned long)GetLastError());
    }
}
