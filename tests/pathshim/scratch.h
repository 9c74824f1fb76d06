/* A scratch folder with a name outside every single-byte code page, made
   and removed with the system's wide calls, so every check has an
   oracle that does not go through the DLL. */
#ifndef TRELVIX_TEST_SCRATCH_H
#define TRELVIX_TEST_SCRATCH_H

#include <stdbool.h>
#include <stddef.h>
#include <windows.h>

/* One path in both forms: what the system sees and what a UTF-8 caller
   passes. */
typedef struct TestPath {
    wchar_t wide[1024];
    char utf8[3072];
} TestPath;

bool scratch_create(void);
void scratch_remove(void);
const TestPath *scratch_dir(void);

/* scratch folder + "\" + relative */
TestPath scratch_path(const wchar_t *relative);
TestPath path_from_wide(const wchar_t *wide);

/* UTF-8 form of wide text by the system's own conversion. */
void to_utf8(const wchar_t *wide, char *utf8, size_t capacity);

bool wide_exists(const wchar_t *path);
bool wide_is_directory(const wchar_t *path);
bool wide_write_file(const wchar_t *path, const char *content);
/* Reads the whole file as text; false when it cannot be read. */
bool wide_read_file(const wchar_t *path, char *content, size_t capacity);

/* True when every byte of buffer[0..size) equals fill. */
bool untouched(const void *buffer, size_t size, unsigned char fill);

#endif
