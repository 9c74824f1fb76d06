/* Paths the system reports: current directory, temp path, full path. */
#include <string.h>
#include <wchar.h>

#include "check.h"
#include "scratch.h"
#include "small_buffers.h"
#include "tests.h"

/* This call needs no state beyond the function table, so tv itself is the context; the callers
   cast away its const to pass it. */
static DWORD call_current_directory(DWORD size, char *buffer, void *context)
{
    const Trelvix *tv = context;
    return tv->GetCurrentDirectoryA(size, buffer);
}

static DWORD call_temp_path(DWORD size, char *buffer, void *context)
{
    const Trelvix *tv = context;
    return tv->GetTempPathA(size, buffer);
}

/* The callback can return just the count, so the file part is kept here for the caller to look at
   afterwards. */
typedef struct {
    const Trelvix *tv;
    const char *path;
    char *file_part;
} FullPathCall;

/* Marks a file part that was not written. NULL cannot serve for this, because it is the proper
   answer for a path ending in a separator. The pointer is compared, never read through. */
static char *const no_file_part_yet = (char *)"sentinel";

static DWORD call_full_path(DWORD size, char *buffer, void *context)
{
    FullPathCall *call = context;
    /* Reset before each call, so the value afterwards tells what the latest call did. */
    call->file_part = no_file_part_yet;
    return call->tv->GetFullPathNameA(call->path, size, buffer, &call->file_part);
}

/* Moves the whole process into the scratch folder and leaves it there; full_path sets the
   directory again for itself. */
static void current_directory(const Trelvix *tv)
{
    SetCurrentDirectoryW(scratch_dir()->wide);
    wchar_t wide[1024];
    /* The expected text is read back from the system instead of taken from scratch_dir, so both
       sides use the system's own spelling of the path. */
    GetCurrentDirectoryW(1024, wide);
    TestPath expected = path_from_wide(wide);

    char buffer[4096];
    DWORD length = tv->GetCurrentDirectoryA(sizeof buffer, buffer);
    /* The count is in bytes here, unlike GetFullPathNameA below, which counts UTF-16 units. */
    CHECK(length == strlen(expected.utf8) && !strcmp(buffer, expected.utf8),
          "GetCurrentDirectoryA gives the folder and its byte length");

    SizedResult result = {"GetCurrentDirectoryA", expected.utf8, wcslen(wide),
                          (DWORD)strlen(expected.utf8), needed_units};
    check_sized_copies(call_current_directory, (void *)tv, &result);
    check_growing_caller(call_current_directory, (void *)tv, &result);
    check_impossible_sizes(call_current_directory, (void *)tv,
                           "GetCurrentDirectoryA", 0);
}

static void temp_path(const Trelvix *tv)
{
    wchar_t saved[1024];
    /* The result is 0 if TMP is not set, and 1024 or more if its value does not fit; in both cases
       saved holds no usable value. */
    DWORD had = GetEnvironmentVariableW(L"TMP", saved, 1024);
    /* GetTempPathW looks at TMP before the other variables, so this is enough to redirect it. */
    SetEnvironmentVariableW(L"TMP", scratch_dir()->wide);
    wchar_t wide[1024];
    GetTempPathW(1024, wide);
    TestPath expected = path_from_wide(wide);
    /* Only the start is compared, because GetTempPathW ends its result with a backslash. */
    CHECK(!wcsncmp(wide, scratch_dir()->wide, wcslen(scratch_dir()->wide)),
          "the temp path follows TMP");

    char buffer[4096];
    DWORD length = tv->GetTempPathA(sizeof buffer, buffer);
    CHECK(length == strlen(expected.utf8) && !strcmp(buffer, expected.utf8),
          "GetTempPathA gives the folder and its byte length");

    SizedResult result = {"GetTempPathA", expected.utf8, wcslen(wide),
                          (DWORD)strlen(expected.utf8), needed_units};
    check_sized_copies(call_temp_path, (void *)tv, &result);
    check_growing_caller(call_temp_path, (void *)tv, &result);
    check_impossible_sizes(call_temp_path, (void *)tv, "GetTempPathA", 0);

    /* Puts the old value back if it was read whole; NULL removes the variable. */
    SetEnvironmentVariableW(L"TMP", had && had < 1024 ? saved : NULL);
}

static void full_path(const Trelvix *tv)
{
    SetCurrentDirectoryW(scratch_dir()->wide);
    TestPath expected = scratch_path(L"名字😀.txt");
    const char *last = "名字😀.txt";
    /* The sub-folder need not exist, since GetFullPathName works on the text of the path alone. */
    TestPath absolute = scratch_path(L"子😀\\..\\名字😀.txt");
    /* An absolute path, a relative one with a step back and a bare name all lead to the same
       result, the relative ones through the current directory set above. */
    const char *inputs[] = {absolute.utf8, "子😀\\..\\名字😀.txt", last};

    for (size_t i = 0; i < sizeof inputs / sizeof inputs[0]; ++i) {
        char buffer[4096];
        char *file_part = NULL;
        DWORD count = tv->GetFullPathNameA(inputs[i], sizeof buffer, buffer,
                                           &file_part);
        CHECK(count == wcslen(expected.wide) && !strcmp(buffer, expected.utf8),
              "GetFullPathNameA resolves the path and counts UTF-16 units");
        /* The last component is 14 bytes (3 + 3 + 4 + 4) but 8 UTF-16 units, so an offset counted
           in units would point to the wrong place. */
        CHECK(file_part == buffer + strlen(expected.utf8) - strlen(last) &&
                  !strcmp(file_part, last),
              "the file part points at the last component's first byte");
    }

    char folder[sizeof absolute.utf8 + 2];
    strcpy(folder, scratch_dir()->utf8);
    strcat(folder, "\\");
    char buffer[4096];
    /* Starts as the sentinel, so finding NULL afterwards proves that the call stored it. */
    char *file_part = no_file_part_yet;
    CHECK(tv->GetFullPathNameA(folder, sizeof buffer, buffer, &file_part) > 0 &&
              file_part == NULL,
          "a path ending in a separator has no file part");
    CHECK(tv->GetFullPathNameA(absolute.utf8, sizeof buffer, buffer, NULL) > 0 &&
              !strcmp(buffer, expected.utf8),
          "the file-part pointer is optional");

    FullPathCall call = {tv, absolute.utf8, NULL};
    SizedResult result = {"GetFullPathNameA", expected.utf8, wcslen(expected.wide),
                          (DWORD)wcslen(expected.wide), needed_units};
    check_sized_copies(call_full_path, &call, &result);
    check_growing_caller(call_full_path, &call, &result);
    check_impossible_sizes(call_full_path, &call, "GetFullPathNameA", 0);

    /* Only a copy moves the file part; a refused copy leaves it alone. */
    DWORD wide_fits = (DWORD)wcslen(expected.wide) + 1;
    /* The size holds the wide path and its terminator, but the UTF-8 text is at least 6 bytes
       longer because of the last component, so the copy must be refused. */
    call_full_path(wide_fits, buffer, &call);
    CHECK(call.file_part == no_file_part_yet,
          "a result that does not fit leaves the file-part pointer alone");
}

void test_path_calls(const Trelvix *tv)
{
    tv_group("current directory");
    current_directory(tv);
    tv_group("temp path");
    temp_path(tv);
    tv_group("full path");
    full_path(tv);
}
