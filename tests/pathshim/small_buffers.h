/* The buffer rule, checked the same way for every call that copies a
   result into a caller's buffer of a stated size. */
#ifndef TRELVIX_TEST_SMALL_BUFFERS_H
#define TRELVIX_TEST_SMALL_BUFFERS_H

#include <stddef.h>
#include <windows.h>

/* One call of the export under test with the given buffer and size. */
typedef DWORD (*SizedCall)(DWORD size, char *buffer, void *context);

typedef struct SizedResult {
    const char *what;
    const char *expected;   /* the UTF-8 result */
    size_t wide_length;     /* its length in UTF-16 units */
    DWORD on_success;       /* what the call returns when it copies */
    /* What the call returns when the wide call itself lacked room: its
       needed size in units, or, for the module name, the size given. */
    DWORD (*wide_short)(DWORD size, size_t wide_length);
} SizedResult;

DWORD needed_units(DWORD size, size_t wide_length);
DWORD size_given(DWORD size, size_t wide_length);

/* Sizes around the wide and the UTF-8 lengths: the result is copied whole
   or the buffer is left as it was, never written past `size`. */
void check_sized_copies(SizedCall call, void *context, const SizedResult *result);

/* A caller that grows its buffer to what the call returns gets the text
   within three calls. */
void check_growing_caller(SizedCall call, void *context, const SizedResult *result);

/* Sizes whose work buffer cannot exist fail cleanly. */
void check_impossible_sizes(SizedCall call, void *context, const char *what,
                            DWORD failure);

#endif
