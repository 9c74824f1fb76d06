/* Listing a folder: names come back as UTF-8 in the narrow record. */
#include <string.h>

#include "check.h"
#include "scratch.h"
#include "tests.h"

/* The order matters: indexes 0 to 2 are created as files and index 3 as a folder, and the listing
   checks the size at index 1 and the folder attribute at index 3. */
static const wchar_t *const entries[] = {L"一.txt", L"二😀.txt", L"ascii.txt",
                                         L"子😀"};

/* Ticks each returned name off against the expected UTF-8 names, so the order in which the file
   system lists them does not matter. */
static void listing_a_folder(const Trelvix *tv, const TestPath *folder)
{
    char expected[4][64];
    bool seen[4] = {false};
    for (int i = 0; i < 4; ++i)
        to_utf8(entries[i], expected[i], sizeof expected[i]);

    /* The array size already counts a terminator, so the two added characters fit in the extra 4
       bytes. */
    char pattern[sizeof folder->utf8 + 4];
    strcpy(pattern, folder->utf8);
    strcat(pattern, "\\*");
    WIN32_FIND_DATAA data;
    HANDLE search = tv->FindFirstFileA(pattern, &data);
    if (!CHECK(search != INVALID_HANDLE_VALUE, "FindFirstFileA opens the listing"))
        return;
    int found = 0, unexpected = 0;
    do {
        /* The continue jumps to the loop condition, so FindNextFileA still runs and the listing
           moves on. */
        if (!strcmp(data.cFileName, ".") || !strcmp(data.cFileName, ".."))
            continue;
        ++found;
        bool known = false;
        for (int i = 0; i < 4; ++i) {
            if (!strcmp(data.cFileName, expected[i])) {
                /* A name counts as known the first time only: on a repeat seen[i] is already true,
                   known stays false and the entry is counted as unexpected. */
                known = !seen[i];
                seen[i] = true;
                if (i == 3)
                    CHECK(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY,
                          "the sub-folder's entry has the folder attribute");
                if (i == 1)
                    CHECK(data.nFileSizeLow == 5 && data.nFileSizeHigh == 0,
                          "a file's entry carries its size");
            }
        }
        if (!known) {
            ++unexpected;
            tv_note("unexpected entry '%s'", data.cFileName);
        }
    } while (tv->FindNextFileA(search, &data));
    /* Read directly after the FindNextFileA that ended the loop, before another call can replace
       the error. */
    CHECK(GetLastError() == ERROR_NO_MORE_FILES, "the listing ends normally");

    WIN32_FIND_DATAA after;
    memset(&after, 0xCC, sizeof after);
    WIN32_FIND_DATAA before = after;
    CHECK(!tv->FindNextFileA(search, &after) &&
              !memcmp(&after, &before, sizeof after),
          "FindNextFileA past the end leaves the record untouched");
    /* Closed only now, because the call past the end still needs the open search. */
    FindClose(search);

    CHECK(found == 4 && unexpected == 0 && seen[0] && seen[1] && seen[2] && seen[3],
          "every entry is listed once, with its UTF-8 name");
}

static void non_ascii_pattern_and_misses(const Trelvix *tv, const TestPath *folder)
{
    /* The longer of the two patterns adds 12 bytes (1 + 3 + 3 + 4 + 1), which fits in the extra
       16. */
    char pattern[sizeof folder->utf8 + 16];
    strcpy(pattern, folder->utf8);
    strcat(pattern, "\\二*");
    WIN32_FIND_DATAA data;
    HANDLE search = tv->FindFirstFileA(pattern, &data);
    char expected[64];
    to_utf8(entries[1], expected, sizeof expected);
    CHECK(search != INVALID_HANDLE_VALUE && !strcmp(data.cFileName, expected),
          "a non-ASCII pattern matches the file it names");
    if (search != INVALID_HANDLE_VALUE) {
        CHECK(!tv->FindNextFileA(search, &data), "... and nothing else");
        FindClose(search);
    }

    strcpy(pattern, folder->utf8);
    strcat(pattern, "\\无此😀*");
    memset(&data, 0xCC, sizeof data);
    WIN32_FIND_DATAA before = data;
    CHECK(tv->FindFirstFileA(pattern, &data) == INVALID_HANDLE_VALUE,
          "FindFirstFileA of nothing returns the invalid handle");
    CHECK(!memcmp(&data, &before, sizeof data), "... and leaves the record untouched");
}

/* The folder is filled through wide calls, so a wrong name in the listing comes from the find
   calls and not from the setup. */
void test_find_calls(const Trelvix *tv)
{
    tv_group("find calls");
    TestPath folder = scratch_path(L"查找😀");
    CreateDirectoryW(folder.wide, NULL);
    /* Stops at 3 because the last entry is the sub-folder, created below under the same name as
       entries[3]. */
    for (int i = 0; i < 3; ++i) {
        TestPath file = scratch_path(L"查找😀");
        /* Only the wide form is extended; the utf8 member still names the folder and is not used
           here. */
        wcscat(file.wide, L"\\");
        wcscat(file.wide, entries[i]);
        /* These five characters are the size of 5 that the listing expects. */
        wide_write_file(file.wide, "12345");
    }
    TestPath sub = scratch_path(L"查找😀\\子😀");
    CreateDirectoryW(sub.wide, NULL);

    listing_a_folder(tv, &folder);
    non_ascii_pattern_and_misses(tv, &folder);
}
