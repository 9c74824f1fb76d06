/* Handing results back to callers: the work buffers the wide calls write
   into, and the whole-or-nothing copy of UTF-8 text into a caller's
   buffer (the rule is described in Trelvix.h). */
#ifndef TRELVIX_RESULT_COPY_H
#define TRELVIX_RESULT_COPY_H

#include <stddef.h>
#include <wchar.h>

/* A work buffer of twice `capacity` UTF-16 units, never empty so a size
   query with capacity 0 still gets a valid pointer. Null, with the
   last-error value ERROR_NOT_ENOUGH_MEMORY, when it cannot be allocated
   or its size does not fit in memory at all. */
wchar_t *TvAllocWorkBuffer(unsigned long capacity);

/* Copies `text` and its terminator into `buffer` when they fit in
   `capacity` bytes, and returns 0. Otherwise leaves the buffer untouched,
   sets ERROR_INSUFFICIENT_BUFFER and returns the bytes needed, terminator
   included. */
size_t TvCopyWhole(char *buffer, size_t capacity, const char *text);

#endif
