/* UTF-8 <-> UTF-16 conversion of NUL-terminated text. Both return a new
   malloc'd copy the caller frees, or null: for null input, or when the
   conversion fails (the system's last-error value then says why). Invalid
   input sequences are not rejected; the system's substitution applies. */
#ifndef TRELVIX_CONVERSION_H
#define TRELVIX_CONVERSION_H

#include <wchar.h>

wchar_t *Utf8ToUtf16(const char *text);
char *Utf16ToUtf8(const wchar_t *text);

#endif
