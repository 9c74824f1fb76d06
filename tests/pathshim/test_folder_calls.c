/* The shell's folders, into a caller's buffer of 260 bytes. */
#include <shlobj.h>
#include <stdio.h>
#include <string.h>
#include <wchar.h>

#include "check.h"
#include "scratch.h"
#include "tests.h"

/* The filler is not zero, so a stray terminator written past the path changes a guard byte too. */
#define FILL 0x5A
#define GUARD 64

/* The caller's 260 bytes followed by guard bytes that must stay as
   they are. */
typedef struct {
    /* Both members are char arrays, so no padding lies between them and the guard starts at byte
       260 exactly. */
    char path[MAX_PATH];
    char guard[GUARD];
} FolderBuffer;

static void fill(FolderBuffer *buffer)
{
    memset(buffer, FILL, sizeof *buffer);
}

static void folder_paths(const Trelvix *tv)
{
    wchar_t wide[MAX_PATH];
    if (!CHECK(SHGetFolderPathW(NULL, CSIDL_APPDATA, NULL, SHGFP_TYPE_CURRENT, wide) ==
                   S_OK,
               "the system has an application-data folder"))
        return;
    TestPath expected = path_from_wide(wide);

    FolderBuffer buffer;
    fill(&buffer);
    CHECK(tv->SHGetFolderPathA(NULL, CSIDL_APPDATA, NULL, SHGFP_TYPE_CURRENT,
                               buffer.path) == S_OK &&
              !strcmp(buffer.path, expected.utf8),
          "SHGetFolderPathA gives the folder as UTF-8");
    CHECK(untouched(buffer.guard, GUARD, FILL), "... within 260 bytes");

    /* Refilled so that the path left by the previous call cannot satisfy this check. */
    fill(&buffer);
    CHECK(tv->SHGetFolderPathAndSubDirA(NULL, CSIDL_APPDATA, NULL, SHGFP_TYPE_CURRENT,
                                        NULL, buffer.path) == S_OK &&
              !strcmp(buffer.path, expected.utf8),
          "a null sub-folder gives the folder itself");

    wchar_t sub_wide[64];
    /* _snwprintf writes no terminator when the text fills the given count, which is why the last
       element is set separately. The process id keeps runs at the same time from sharing a folder. */
    _snwprintf(sub_wide, 63, L"子目录😀 %lu", (unsigned long)GetCurrentProcessId());
    sub_wide[63] = 0;
    char sub[256];
    to_utf8(sub_wide, sub, sizeof sub);
    char joined[1024];
    snprintf(joined, sizeof joined, "%s\\%s", expected.utf8, sub);
    wchar_t joined_wide[1024];
    MultiByteToWideChar(CP_UTF8, 0, joined, -1, joined_wide, 1024);

    fill(&buffer);
    /* CSIDL_FLAG_CREATE makes the shell create the missing folder, which the check after this one
       relies on. */
    CHECK(tv->SHGetFolderPathAndSubDirA(NULL, CSIDL_APPDATA | CSIDL_FLAG_CREATE, NULL,
                                        SHGFP_TYPE_CURRENT, sub, buffer.path) == S_OK &&
              !strcmp(buffer.path, joined),
          "SHGetFolderPathAndSubDirA gives folder and sub-folder");
    CHECK(wide_is_directory(joined_wide), "... and created the sub-folder by its wide name");
    /* The folder was made in the user's application-data folder and not in the scratch folder, so
       it has to be removed here. */
    RemoveDirectoryW(joined_wide);
}

/* Sub-folder names that bring the UTF-8 result to a given length, made
   of three-byte characters and ASCII padding; the wide form stays far
   below 260 units. */
static void result_of_length(char *sub, size_t sub_capacity, size_t folder_bytes,
                             size_t total)
{
    /* One byte goes to the separator. With a folder of 30 bytes and a total of 259, room is 228:
       60 three-byte characters give 180 bytes and 48 letters fill the rest. The total must be
       larger than folder_bytes, since the unsigned subtraction would wrap. */
    size_t room = total - folder_bytes - 1;
    size_t wide_chars = room / 3 > 60 ? 60 : room / 3;
    sub[0] = 0;
    for (size_t i = 0; i < wide_chars; ++i)
        strncat(sub, "长", sub_capacity - strlen(sub) - 1);
    /* Ends only if sub_capacity is larger than room; in a full buffer strncat would add nothing
       and the length would stop growing. */
    while (strlen(sub) < room)
        strncat(sub, "a", sub_capacity - strlen(sub) - 1);
}

static void results_near_260_bytes(const Trelvix *tv)
{
    char folder[MAX_PATH * 3];
    FolderBuffer buffer;
    if (tv->SHGetFolderPathA(NULL, CSIDL_APPDATA, NULL, SHGFP_TYPE_CURRENT,
                             buffer.path) != S_OK)
        return;
    strcpy(folder, buffer.path);
    /* The terminator decides the limit: 259 bytes and a zero fill the 260 exactly, while 260 bytes
       would need 261. */
    const struct {
        size_t total;
        bool fits;
    } cases[] = {{259, true}, {260, false}, {300, false}};
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        char sub[512];
        result_of_length(sub, sizeof sub, strlen(folder), cases[i].total);
        char joined[1024];
        snprintf(joined, sizeof joined, "%s\\%s", folder, sub);
        fill(&buffer);
        /* CSIDL_FLAG_DONT_VERIFY asks for the path without checking that the folder exists, so
           these long names are never created on disk. */
        HRESULT result = tv->SHGetFolderPathAndSubDirA(
            NULL, CSIDL_APPDATA | CSIDL_FLAG_DONT_VERIFY, NULL, SHGFP_TYPE_CURRENT,
            sub, buffer.path);
        /* The last error is read here, before snprintf and CHECK run, so that it is still the one
           the call left. */
        bool ok = cases[i].fits
                      ? result == S_OK && !strcmp(buffer.path, joined)
                      : result == HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER) &&
                            GetLastError() == ERROR_INSUFFICIENT_BUFFER &&
                            untouched(buffer.path, MAX_PATH, FILL);
        ok = ok && untouched(buffer.guard, GUARD, FILL);
        char label[128];
        snprintf(label, sizeof label, "a folder path of %u UTF-8 bytes %s",
                 (unsigned)cases[i].total,
                 cases[i].fits ? "is copied" : "is refused, the buffer untouched");
        /* For an untouched buffer strnlen finds no zero and the note shows length 260. */
        if (!CHECK(ok, label))
            tv_note("result %#lx, length %u", (unsigned long)result,
                    (unsigned)strnlen(buffer.path, MAX_PATH));
    }
}

void test_folder_calls(const Trelvix *tv)
{
    tv_group("shell folders");
    folder_paths(tv);
    results_near_260_bytes(tv);
}
