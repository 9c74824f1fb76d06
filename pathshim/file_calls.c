/*
 * Narrow file operations that take their names as UTF-8: each function turns its names into UTF-16
 * with Utf8ToUtf16, makes the matching wide Windows call, frees the copies and hands back the wide
 * call's result unchanged. Flags, security records and handles go straight through, so they mean
 * what they mean to the wide call. The functions share no state, and a converted name lives for
 * one call.
 */
#include "Trelvix.h"

#include <stdlib.h>

#include "conversion.h"

BOOL WINAPI _TvCopyFileA(const char *source, const char *target,
                         BOOL fail_if_exists)
{
    /* A copy with a missing end would be a different operation from the
       one asked for (or a crash), so this call alone refuses. */
    wchar_t *wide_source = Utf8ToUtf16(source);
    if (!wide_source)
        return FALSE;
    wchar_t *wide_target = Utf8ToUtf16(target);
    if (!wide_target) {
        /* The first name is already converted here, so it has to be released on this way out too. */
        free(wide_source);
        return FALSE;
    }
    BOOL copied = CopyFileW(wide_source, wide_target, fail_if_exists);
    free(wide_source);
    free(wide_target);
    return copied;
}

BOOL _TvCreateDirectoryA(const char *path, SECURITY_ATTRIBUTES *security)
{
    wchar_t *wide_path = Utf8ToUtf16(path);
    BOOL created = CreateDirectoryW(wide_path, security);
    free(wide_path);
    return created;
}

HANDLE _TvCreateFileA(const char *name, DWORD access, DWORD share,
                      SECURITY_ATTRIBUTES *security, DWORD disposition,
                      DWORD flags, HANDLE template_file)
{
    wchar_t *wide_name = Utf8ToUtf16(name);
    HANDLE file = CreateFileW(wide_name, access, share, security, disposition,
                              flags, template_file);
    free(wide_name);
    /* Failure arrives as INVALID_HANDLE_VALUE, not null, and goes to the caller as it is. */
    return file;
}

BOOL _TvDeleteFileA(const char *path)
{
    wchar_t *wide_path = Utf8ToUtf16(path);
    BOOL deleted = DeleteFileW(wide_path);
    free(wide_path);
    return deleted;
}

DWORD WINAPI _TvGetFileAttributesA(const char *path)
{
    wchar_t *wide_path = Utf8ToUtf16(path);
    DWORD attributes = GetFileAttributesW(wide_path);
    free(wide_path);
    /* Failure is INVALID_FILE_ATTRIBUTES, which has all bits set, so a caller must compare with it
       before testing single bits. */
    return attributes;
}

BOOL WINAPI _TvGetFileAttributesExA(const char *path,
                                    GET_FILEEX_INFO_LEVELS level,
                                    void *information)
{
    wchar_t *wide_path = Utf8ToUtf16(path);
    /* The record it fills holds numbers and times but no text, so nothing has to be converted
       back. */
    BOOL got = GetFileAttributesExW(wide_path, level, information);
    free(wide_path);
    return got;
}

BOOL _TvMoveFileExA(const char *old_path, const char *new_path, DWORD flags)
{
    wchar_t *wide_old = Utf8ToUtf16(old_path);
    wchar_t *wide_new = Utf8ToUtf16(new_path);
    BOOL moved = MoveFileExW(wide_old, wide_new, flags);
    free(wide_old);
    free(wide_new);
    return moved;
}

BOOL _TvRemoveDirectoryA(const char *path)
{
    wchar_t *wide_path = Utf8ToUtf16(path);
    BOOL removed = RemoveDirectoryW(wide_path);
    free(wide_path);
    return removed;
}

BOOL WINAPI _TvSetFileAttributesA(const char *path, DWORD attributes)
{
    wchar_t *wide_path = Utf8ToUtf16(path);
    BOOL set = SetFileAttributesW(wide_path, attributes);
    free(wide_path);
    return set;
}
