/*
 * Builds paths in wide and UTF-8 form below one scratch folder per process, and creates, reads and
 * deletes files there through wide system calls. scratch_create fills the static path that
 * scratch_path prefixes and scratch_remove deletes, so it has to run before both.
 */
#include "scratch.h"

#include <stdio.h>
#include <string.h>
#include <wchar.h>

static TestPath scratch;

void to_utf8(const wchar_t *wide, char *utf8, size_t capacity)
{
    /* The length -1 makes the conversion include the terminator. If the text does not fit, the
       result becomes an empty string, so capacity must be at least 1. */
    if (WideCharToMultiByte(CP_UTF8, 0, wide, -1, utf8, (int)capacity, NULL,
                            NULL) == 0)
        utf8[0] = 0;
}

TestPath path_from_wide(const wchar_t *wide)
{
    TestPath path;
    /* _snwprintf adds no terminator when it fills its limit, so the last unit is held back and set
       by hand. At most 1023 units remain, and at three UTF-8 bytes each they fit the 3072-byte
       member. */
    _snwprintf(path.wide, sizeof path.wide / sizeof path.wide[0] - 1, L"%ls",
               wide);
    path.wide[sizeof path.wide / sizeof path.wide[0] - 1] = 0;
    to_utf8(path.wide, path.utf8, sizeof path.utf8);
    return path;
}

TestPath scratch_path(const wchar_t *relative)
{
    wchar_t joined[1024];
    _snwprintf(joined, 1023, L"%ls\\%ls", scratch.wide, relative);
    joined[1023] = 0;
    return path_from_wide(joined);
}

const TestPath *scratch_dir(void)
{
    return &scratch;
}

bool scratch_create(void)
{
    wchar_t temp[MAX_PATH];
    DWORD length = GetTempPathW(MAX_PATH, temp);
    /* Too small a buffer makes GetTempPathW return the size it needs, so a length of MAX_PATH or
       more means temp holds no path. */
    if (length == 0 || length >= MAX_PATH)
        return false;
    wchar_t name[1024];
    /* The temp path already ends in a backslash. The process id keeps runs at the same time in
       separate folders. */
    _snwprintf(name, 1023, L"%lsTrelvix 测试😀 %lu", temp,
               (unsigned long)GetCurrentProcessId());
    name[1023] = 0;
    scratch = path_from_wide(name);
    return CreateDirectoryW(scratch.wide, NULL) != 0;
}

static void remove_tree(const wchar_t *folder)
{
    wchar_t pattern[1100];
    _snwprintf(pattern, 1099, L"%ls\\*", folder);
    pattern[1099] = 0;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(pattern, &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            /* Following these two entries would recurse into the same folder again or climb into
               its parent. */
            if (!wcscmp(found.cFileName, L".") || !wcscmp(found.cFileName, L".."))
                continue;
            wchar_t child[1100];
            _snwprintf(child, 1099, L"%ls\\%ls", folder, found.cFileName);
            child[1099] = 0;
            /* A read-only file cannot be deleted, so the mark is cleared first. The directory test
               below uses the attributes the search returned, which this call does not change. */
            SetFileAttributesW(child, FILE_ATTRIBUTE_NORMAL);
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                remove_tree(child);
            else
                DeleteFileW(child);
        } while (FindNextFileW(search, &found));
        /* RemoveDirectoryW needs an empty folder with no search still open on it. */
        FindClose(search);
    }
    RemoveDirectoryW(folder);
}

void scratch_remove(void)
{
    if (scratch.wide[0])
        remove_tree(scratch.wide);
}

bool wide_exists(const wchar_t *path)
{
    return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
}

bool wide_is_directory(const wchar_t *path)
{
    DWORD attributes = GetFileAttributesW(path);
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool wide_write_file(const wchar_t *path, const char *content)
{
    HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    BOOL ok = WriteFile(file, content, (DWORD)strlen(content), &written, NULL);
    CloseHandle(file);
    return ok && written == strlen(content);
}

bool wide_read_file(const wchar_t *path, char *content, size_t capacity)
{
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, NULL,
                              OPEN_EXISTING, 0, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD got = 0;
    /* One byte is held back for the terminator, so capacity must be at least 1. A failed read
       gives an empty string. */
    BOOL ok = ReadFile(file, content, (DWORD)capacity - 1, &got, NULL);
    CloseHandle(file);
    content[ok ? got : 0] = 0;
    return ok;
}

bool untouched(const void *buffer, size_t size, unsigned char fill)
{
    const unsigned char *bytes = buffer;
    for (size_t i = 0; i < size; ++i)
        if (bytes[i] != fill)
            return false;
    return true;
}
