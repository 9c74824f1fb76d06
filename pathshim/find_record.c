#include "find_record.h"

#include <stdlib.h>
#include <string.h>

#include "conversion.h"

/* The two records share their layout up to the name: eleven 32-bit words. */
#define FIND_DATA_FIXED_BYTES 44
_Static_assert(offsetof(WIN32_FIND_DATAA, cFileName) == FIND_DATA_FIXED_BYTES,
               "narrow find-data layout");
_Static_assert(offsetof(WIN32_FIND_DATAW, cFileName) == FIND_DATA_FIXED_BYTES,
               "wide find-data layout");

void TvFillTextField(char *field, size_t field_size, const char *text)
{
    size_t length = strlen(text);
    if (length > field_size - 1) {
        length = field_size - 1;
        /* text[length] is the first byte left out; if it continues a
           sequence, that sequence started inside the field and must go
           too, or the caller would get invalid UTF-8 that no longer names
           the file. */
        while (length > 0 && ((unsigned char)text[length] & 0xC0) == 0x80)
            --length;
    }
    memset(field, 0, field_size);
    memcpy(field, text, length);
}

static void fill_name(char *field, size_t field_size, const wchar_t *wide)
{
    char *utf8 = Utf16ToUtf8(wide);
    if (utf8) {
        TvFillTextField(field, field_size, utf8);
        free(utf8);
    }
}

void TvFillFindData(WIN32_FIND_DATAA *narrow, const WIN32_FIND_DATAW *wide)
{
    memcpy(narrow, wide, FIND_DATA_FIXED_BYTES);
    /* The wide fields are fixed arrays; a terminator is not guaranteed to
       be inside them, so convert bounded copies. */
    wchar_t name[MAX_PATH + 1];
    memcpy(name, wide->cFileName, sizeof wide->cFileName);
    name[MAX_PATH] = 0;
    fill_name(narrow->cFileName, sizeof narrow->cFileName, name);

    wchar_t short_name[14 + 1];
    memcpy(short_name, wide->cAlternateFileName, sizeof wide->cAlternateFileName);
    short_name[14] = 0;
    fill_name(narrow->cAlternateFileName, sizeof narrow->cAlternateFileName,
              short_name);
}
