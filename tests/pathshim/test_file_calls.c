/* File and directory calls: non-ASCII names reach the file system as the
   same characters, checked with the system's wide calls. */
#include <string.h>

#include "check.h"
#include "scratch.h"
#include "tests.h"

/* The steps form a chain: the folder must exist before the file, and the file is the source of the
   copy that is then moved and deleted. Each narrow call gets the UTF-8 form of a path, and its
   effect is looked up through the wide form of the same path. */
static void creating_and_reading_back(const Trelvix *tv)
{
    TestPath folder = scratch_path(L"目录😀");
    CHECK(tv->CreateDirectoryA(folder.utf8, NULL), "CreateDirectoryA succeeds");
    CHECK(wide_is_directory(folder.wide), "the folder exists under its wide name");

    TestPath file = scratch_path(L"目录😀\\文件😀.txt");
    /* CREATE_NEW fails if the name already exists, so this step needs a scratch folder without
       leftovers. */
    HANDLE handle = tv->CreateFileA(file.utf8, GENERIC_WRITE, 0, NULL, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, NULL);
    if (CHECK(handle != INVALID_HANDLE_VALUE, "CreateFileA creates the file")) {
        DWORD written = 0;
        /* The 7 bytes leave out the terminator; the size check further down expects the same 7. */
        WriteFile(handle, "payload", 7, &written, NULL);
        /* The file was opened with share mode 0, so reading it back would fail while this handle
           is open. */
        CloseHandle(handle);
    }
    char content[64];
    CHECK(wide_read_file(file.wide, content, sizeof content) &&
              !strcmp(content, "payload"),
          "what was written is in the file of the wide name");

    CHECK(tv->GetFileAttributesA(file.utf8) == GetFileAttributesW(file.wide),
          "GetFileAttributesA reports the file's attributes");
    CHECK(tv->GetFileAttributesA(folder.utf8) & FILE_ATTRIBUTE_DIRECTORY,
          "GetFileAttributesA reports a folder as one");

    WIN32_FILE_ATTRIBUTE_DATA data;
    /* Zeroed first, so a call that reports success without filling the record shows size 0 and
       fails the check. */
    memset(&data, 0, sizeof data);
    CHECK(tv->GetFileAttributesExA(file.utf8, GetFileExInfoStandard, &data) &&
              data.nFileSizeLow == 7 && data.nFileSizeHigh == 0,
          "GetFileAttributesExA fills the caller's record with the size");

    CHECK(tv->SetFileAttributesA(file.utf8, FILE_ATTRIBUTE_HIDDEN) &&
              (GetFileAttributesW(file.wide) & FILE_ATTRIBUTE_HIDDEN),
          "SetFileAttributesA sets the attribute on the file");
    /* CopyFile carries attributes over to the copy, so the hidden flag is taken off before the
       next step. */
    tv->SetFileAttributesA(file.utf8, FILE_ATTRIBUTE_NORMAL);

    TestPath copy = scratch_path(L"目录😀\\副本😀.txt");
    CHECK(tv->CopyFileA(file.utf8, copy.utf8, TRUE), "CopyFileA copies");
    CHECK(wide_read_file(copy.wide, content, sizeof content) &&
              !strcmp(content, "payload"),
          "the copy has the content under its wide name");
    /* The first copy left the target in place, so the same call must now fail. If the flag were
       lost on the way, the copy would overwrite the target and succeed. */
    CHECK(!tv->CopyFileA(file.utf8, copy.utf8, TRUE) &&
              GetLastError() == ERROR_FILE_EXISTS,
          "CopyFileA passes the fail-if-exists flag on");

    TestPath moved = scratch_path(L"目录😀\\移动😀.txt");
    CHECK(tv->MoveFileExA(copy.utf8, moved.utf8, 0), "MoveFileExA moves");
    CHECK(!wide_exists(copy.wide) && wide_exists(moved.wide),
          "the file is only under its new wide name");

    CHECK(tv->DeleteFileA(moved.utf8) && !wide_exists(moved.wide),
          "DeleteFileA deletes the file");

    TestPath empty = scratch_path(L"目录😀\\空😀");
    /* Made with the wide call, so that RemoveDirectoryA is the one narrow call this step depends
       on. */
    CreateDirectoryW(empty.wide, NULL);
    CHECK(tv->RemoveDirectoryA(empty.utf8) && !wide_exists(empty.wide),
          "RemoveDirectoryA removes the folder");
}

static void null_and_invalid_names(const Trelvix *tv)
{
    TestPath source = scratch_path(L"源😀.txt");
    TestPath target = scratch_path(L"目标😀.txt");
    /* The source really exists, so the copy with a null target can fail for no reason but the
       null. */
    wide_write_file(source.wide, "x");

    /* A missing name is not converted at all, so the last error is still
       whatever the caller had. */
    SetLastError(0xBEEF);
    CHECK(!tv->CopyFileA(NULL, target.utf8, FALSE),
          "CopyFileA with a null source returns 0");
    /* This holds only while nothing since SetLastError, CHECK included, changes the thread's last
       error. */
    CHECK(GetLastError() == 0xBEEF, "... and sets no error of its own");
    CHECK(!tv->CopyFileA(source.utf8, NULL, FALSE),
          "CopyFileA with a null target returns 0");
    CHECK(!wide_exists(target.wide), "... and neither touched the file system");

    CHECK(tv->CreateFileA(NULL, GENERIC_READ, 0, NULL, OPEN_EXISTING, 0, NULL) ==
              INVALID_HANDLE_VALUE,
          "CreateFileA with a null name fails in the wide call");
    CHECK(tv->GetFileAttributesA(NULL) == INVALID_FILE_ATTRIBUTES,
          "GetFileAttributesA with a null name fails in the wide call");

    /* Malformed UTF-8 is not refused: the system substitutes U+FFFD. */
    TestPath bad = scratch_path(L"bad\xFFFD.txt");
    /* The narrow path is put together by hand because bad.utf8 comes from a name that already
       holds U+FFFD, which is valid UTF-8 of three bytes. The raw byte 0xFF takes one, so the array
       size is ample. */
    char bad_utf8[sizeof bad.utf8];
    strcpy(bad_utf8, scratch_dir()->utf8);
    strcat(bad_utf8, "\\bad\xFF.txt");
    HANDLE handle = tv->CreateFileA(bad_utf8, GENERIC_WRITE, 0, NULL, CREATE_NEW,
                                    0, NULL);
    CHECK(handle != INVALID_HANDLE_VALUE && wide_exists(bad.wide),
          "a malformed byte becomes U+FFFD in the name");
    if (handle != INVALID_HANDLE_VALUE)
        CloseHandle(handle);
}

void test_file_calls(const Trelvix *tv)
{
    tv_group("file and directory calls");
    creating_and_reading_back(tv);
    null_and_invalid_names(tv);
}
