#include "Trelvix.h"

#include <fcntl.h>
#include <io.h>
#include <stdarg.h>
#include <stdlib.h>
#include <wchar.h>

#include "conversion.h"

int _TvAccess(const char *path, int mode)
{
    wchar_t *wide_path = Utf8ToUtf16(path);
    int result = _waccess(wide_path, mode);
    free(wide_path);
    return result;
}

int _TvChmod(const char *path, int mode)
{
    wchar_t *wide_path = Utf8ToUtf16(path);
    int result = _wchmod(wide_path, mode);
    free(wide_path);
    return result;
}

FILE *_TvFOpen(const char *path, const char *mode)
{
    wchar_t *wide_path = Utf8ToUtf16(path);
    wchar_t *wide_mode = Utf8ToUtf16(mode);
    FILE *stream = _wfopen(wide_path, wide_mode);
    free(wide_path);
    free(wide_mode);
    return stream;
}

int _TvMkdir(const char *path)
{
    wchar_t *wide_path = Utf8ToUtf16(path);
    int result = _wmkdir(wide_path);
    free(wide_path);
    return result;
}

int _TvOpen(const char *path, int flags, ...)
{
    /* Callers pass a mode only when they create; reading an argument that
       was never passed is undefined, and the runtime ignores the mode
       without _O_CREAT anyway. */
    int mode = 0;
    if (flags & _O_CREAT) {
        va_list arguments;
        va_start(arguments, flags);
        mode = va_arg(arguments, int);
        va_end(arguments);
    }
    wchar_t *wide_path = Utf8ToUtf16(path);
    int descriptor = _wopen(wide_path, flags, mode);
    free(wide_path);
    return descriptor;
}

int _TvMkstemp(char *name_template)
{
    /* _mktemp only checks that its candidate does not exist, and it checks
       the narrow reading of our UTF-8 bytes, which for a non-ASCII
       template is a different name. Creating exclusively is what makes
       the file ours and new. */
    if (!_mktemp(name_template))
        return -1;
    return _TvOpen(name_template, _O_RDWR | _O_CREAT | _O_EXCL,
                   _S_IREAD | _S_IWRITE);
}

int _TvRename(const char *old_name, const char *new_name)
{
    wchar_t *wide_old = Utf8ToUtf16(old_name);
    wchar_t *wide_new = Utf8ToUtf16(new_name);
    int result = _wrename(wide_old, wide_new);
    free(wide_old);
    free(wide_new);
    return result;
}

int _TvStat(const char *path, struct _stat *status)
{
    wchar_t *wide_path = Utf8ToUtf16(path);
    int result = _wstat(wide_path, status);
    free(wide_path);
    return result;
}

int _TvUnlink(const char *path)
{
    wchar_t *wide_path = Utf8ToUtf16(path);
    int result = _wunlink(wide_path);
    free(wide_path);
    return result;
}
