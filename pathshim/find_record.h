/* Filling the narrow find-data record from the wide one. */
#ifndef TRELVIX_FIND_RECORD_H
#define TRELVIX_FIND_RECORD_H

#include <stddef.h>
#include <windows.h>

/* Copies `text` into a fixed text field of `field_size` bytes: at most
   field_size - 1 bytes, cut before a UTF-8 sequence that would not fit
   whole, and the rest of the field zero. */
void TvFillTextField(char *field, size_t field_size, const char *text);

/* Takes over the attributes, times, size and reserved words, and the
   UTF-8 forms of the name and the short name. A name whose conversion
   fails leaves its field as it was. */
void TvFillFindData(WIN32_FIND_DATAA *narrow, const WIN32_FIND_DATAW *wide);

#endif
