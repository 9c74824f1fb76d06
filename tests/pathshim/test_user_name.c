/* The user name, counted in bytes without the terminator. */
#include <stdio.h>
#include <string.h>
#include <wchar.h>

#include "check.h"
#include "scratch.h"
#include "tests.h"

/* Compares the library's GetUserNameA with the name the system itself reports. The wide name is
   read first and converted to UTF-8, and its two lengths, units and bytes, then decide which
   buffer sizes are tried and what each must return. In the loop and in the last call the buffer is
   filled with FILL beforehand, so a stray write shows. */
#define FILL 0x5A

void test_user_name(const Trelvix *tv)
{
    tv_group("user name");
    wchar_t wide[256];
    DWORD wide_size = 256;
    if (!CHECK(GetUserNameW(wide, &wide_size), "the system knows the user"))
        return;
    size_t units = wcslen(wide);
    TestPath expected = path_from_wide(wide);
    size_t bytes = strlen(expected.utf8);
    /* The run script names the user outside ASCII so that the UTF-8 name
       is longer than the wide one. */
    CHECK(bytes > units, "the user name is non-ASCII");

    char buffer[1024];
    DWORD length = sizeof buffer;
    CHECK(tv->GetUserNameA(buffer, &length) && !strcmp(buffer, expected.utf8) &&
              length == bytes,
          "GetUserNameA gives the name and its byte length without the terminator");

    /* The sizes sit on both sides of each limit. With 5 units and 7 bytes they are 0, 5, 6, 7 and
       8: the first two must ask for 6, the next two for 8, and the last succeeds with length 7. */
    const DWORD sizes[] = {0, (DWORD)units, (DWORD)units + 1, (DWORD)bytes,
                           (DWORD)bytes + 1};
    for (size_t i = 0; i < sizeof sizes / sizeof sizes[0]; ++i) {
        memset(buffer, FILL, sizeof buffer);
        length = sizes[i];
        /* Cleared so that an error left by an earlier call cannot pass for this one's. */
        SetLastError(0);
        BOOL got = tv->GetUserNameA(buffer, &length);
        DWORD error = GetLastError();
        bool ok;
        if (sizes[i] >= bytes + 1)
            ok = got && length == bytes && !strcmp(buffer, expected.utf8) &&
                 untouched(buffer + bytes + 1, 32, FILL);
        else if (sizes[i] <= units)
            ok = !got && length == units + 1 && error == ERROR_INSUFFICIENT_BUFFER &&
                 untouched(buffer, sizeof buffer, FILL);
        else
            ok = !got && length == bytes + 1 && error == ERROR_INSUFFICIENT_BUFFER &&
                 untouched(buffer, sizeof buffer, FILL);
        char label[128];
        snprintf(label, sizeof label, "GetUserNameA with a buffer of %lu bytes",
                 (unsigned long)sizes[i]);
        if (!CHECK(ok, label))
            tv_note("returned %d, length %lu, last error %lu", got,
                    (unsigned long)length, (unsigned long)error);
    }

    /* The claimed size far exceeds the real buffer, so the call has to fail before it writes, with
       length left as given. */
    length = 0x40000001;
    memset(buffer, FILL, 16);
    CHECK(!tv->GetUserNameA(buffer, &length) && length == 0x40000001 &&
              GetLastError() == ERROR_NOT_ENOUGH_MEMORY && untouched(buffer, 16, FILL),
          "a length too large for a work buffer fails cleanly");
}
