/* The C runtime's file calls with non-ASCII names, including the
   variadic open and the temporary-file call. */
#include <errno.h>
#include <fcntl.h>
#include <io.h>
#include <string.h>
#include <sys/stat.h>

#include "check.h"
#include "scratch.h"
#include "tests.h"

/* The steps build on each other: the folder made first holds the file that FOpen creates, which
   the later calls inspect, rename and finally delete. Most effects made through the DLL are
   confirmed with a wide system call, so a wrongly converted name cannot confirm itself. */
static void names_reach_the_file_system(const Trelvix *tv)
{
    TestPath folder = scratch_path(L"运行库😀");
    CHECK(tv->Mkdir(folder.utf8) == 0 && wide_is_directory(folder.wide),
          "Mkdir creates the folder under its wide name");
    /* Cleared before each call that should fail, so a value left by an earlier call cannot satisfy
       the check. */
    errno = 0;
    CHECK(tv->Mkdir(folder.utf8) == -1 && errno == EEXIST,
          "Mkdir of an existing folder fails with EEXIST");

    TestPath file = scratch_path(L"运行库😀\\流😀.txt");
    FILE *stream = tv->FOpen(file.utf8, "w");
    if (CHECK(stream != NULL, "FOpen opens a new file for writing")) {
        /* The three bytes may stay in the stream's buffer until fclose, so the file is read back
           only after that. */
        fputs("abc", stream);
        fclose(stream);
    }
    char content[64];
    CHECK(wide_read_file(file.wide, content, sizeof content) &&
              !strcmp(content, "abc"),
          "the stream wrote the file of the wide name");
    /* The parent folder exists, so ENOENT can only concern the file's own name. */
    TestPath missing = scratch_path(L"运行库😀\\无😀.txt");
    errno = 0;
    CHECK(tv->FOpen(missing.utf8, "r") == NULL && errno == ENOENT,
          "FOpen of a missing file fails with ENOENT");

    /* Mode 0 asks only whether the file exists, not whether it may be read or written. */
    CHECK(tv->Access(file.utf8, 0) == 0, "Access finds the file");
    errno = 0;
    CHECK(tv->Access(missing.utf8, 0) == -1 && errno == ENOENT,
          "Access of a missing file fails with ENOENT");

    CHECK(tv->Chmod(file.utf8, _S_IREAD) == 0 &&
              (GetFileAttributesW(file.wide) & FILE_ATTRIBUTE_READONLY),
          "Chmod to read-only marks the file read-only");
    /* This also has to succeed for the last step, because Unlink cannot delete a read-only file. */
    CHECK(tv->Chmod(file.utf8, _S_IREAD | _S_IWRITE) == 0 &&
              !(GetFileAttributesW(file.wide) & FILE_ATTRIBUTE_READONLY),
          "Chmod to read-write clears it");

    struct _stat status;
    /* Zeroed so that the size of 3, the length of "abc", has to come from the call. */
    memset(&status, 0, sizeof status);
    CHECK(tv->Stat(file.utf8, &status) == 0 && status.st_size == 3 &&
              (status.st_mode & _S_IFMT) == _S_IFREG,
          "Stat fills the caller's record for a file");
    /* st_mode also carries permission bits, so the type is compared under the _S_IFMT mask. */
    CHECK(tv->Stat(folder.utf8, &status) == 0 &&
              (status.st_mode & _S_IFMT) == _S_IFDIR,
          "Stat reports a folder");

    TestPath renamed = scratch_path(L"运行库😀\\改名😀.txt");
    CHECK(tv->Rename(file.utf8, renamed.utf8) == 0 && !wide_exists(file.wide) &&
              wide_exists(renamed.wide),
          "Rename moves the file to the new wide name");
    CHECK(tv->Unlink(renamed.utf8) == 0 && !wide_exists(renamed.wide),
          "Unlink deletes it");
}

static void open_with_and_without_a_mode(const Trelvix *tv)
{
    TestPath read_only = scratch_path(L"只读😀.dat");
    /* The mode applies to later openings of the file, not to this descriptor, which is why the
       write below works on a file that ends up read-only. */
    int fd = tv->Open(read_only.utf8, _O_CREAT | _O_EXCL | _O_WRONLY, _S_IREAD);
    if (CHECK(fd >= 0, "Open with creation flags creates the file")) {
        CHECK(_write(fd, "12345", 5) == 5, "... open for writing");
        _close(fd);
    }
    CHECK(GetFileAttributesW(read_only.wide) != INVALID_FILE_ATTRIBUTES &&
              (GetFileAttributesW(read_only.wide) & FILE_ATTRIBUTE_READONLY),
          "the mode _S_IREAD made it read-only");

    TestPath writable = scratch_path(L"可写😀.dat");
    fd = tv->Open(writable.utf8, _O_CREAT | _O_EXCL | _O_RDWR,
                  _S_IREAD | _S_IWRITE);
    CHECK(fd >= 0 && !(GetFileAttributesW(writable.wide) & FILE_ATTRIBUTE_READONLY),
          "the mode _S_IREAD | _S_IWRITE leaves it writable");
    if (fd >= 0)
        _close(fd);

    errno = 0;
    CHECK(tv->Open(writable.utf8, _O_CREAT | _O_EXCL | _O_RDWR,
                   _S_IREAD | _S_IWRITE) == -1 &&
              errno == EEXIST,
          "exclusive creation of an existing file fails with EEXIST");

    /* Without _O_CREAT a caller passes no mode at all. */
    fd = tv->Open(read_only.utf8, _O_RDONLY);
    /* Eight zero bytes leave a terminator after the five that are read, so strcmp can be used. */
    char content[8] = {0};
    CHECK(fd >= 0 && _read(fd, content, 5) == 5 && !strcmp(content, "12345"),
          "Open without a mode opens the existing file");
    if (fd >= 0)
        _close(fd);
    /* Clears the mark that the mode set, since a read-only file cannot be deleted. */
    SetFileAttributesW(read_only.wide, FILE_ATTRIBUTE_NORMAL);
}

static void temporary_files(const Trelvix *tv)
{
    TestPath pattern = scratch_path(L"临时😀XXXXXX");
    size_t length = strlen(pattern.utf8);

    /* Mkstemp rewrites its argument in place, so it gets a copy. The untouched pattern is needed
       for the comparison below and for the two later templates. */
    char name[sizeof pattern.utf8];
    strcpy(name, pattern.utf8);
    int fd = tv->Mkstemp(name);
    if (!CHECK(fd >= 0, "Mkstemp on six X returns a descriptor"))
        return;
    /* The X are the last six bytes, one byte each in UTF-8. Everything before length - 6 must be
       unchanged, while the tail must differ from "XXXXXX". */
    CHECK(strlen(name) == length && !strncmp(name, pattern.utf8, length - 6) &&
              strcmp(name + length - 6, "XXXXXX") != 0,
          "the six X were filled in, the rest kept");
    wchar_t wide_name[1024];
    /* The filled-in name is converted by the system, not the DLL, so the existence check is
       independent of the DLL's own conversion. */
    MultiByteToWideChar(CP_UTF8, 0, name, -1, wide_name, 1024);
    CHECK(wide_exists(wide_name), "the file exists under the filled-in name");
    char content[8] = {0};
    /* After the write the position is 3, and reading there would return nothing; seeking back to 0
       lets the same descriptor read "xyz". */
    CHECK(_write(fd, "xyz", 3) == 3 && _lseek(fd, 0, SEEK_SET) == 0 &&
              _read(fd, content, 3) == 3 && !strcmp(content, "xyz"),
          "the descriptor reads and writes");
    _close(fd);

    /* The narrow name check cannot see a file whose name is non-ASCII
       UTF-8, so the same template can yield the same name again; the new
       descriptor must then not be the existing file. */
    char again[sizeof pattern.utf8];
    strcpy(again, pattern.utf8);
    int second = tv->Mkstemp(again);
    /* Two outcomes pass: a refusal with -1, or a descriptor for a different name. Only success
       under the first file's name fails. */
    CHECK(second == -1 || strcmp(again, name) != 0,
          "a second Mkstemp never hands out the existing file");
    if (second >= 0)
        _close(second);

    char five[sizeof pattern.utf8];
    strcpy(five, pattern.utf8);
    /* The template now ends in "XXXXXy": the same length, but only five X and not at the end. */
    five[length - 1] = 'y';
    CHECK(tv->Mkstemp(five) == -1, "a template without six X gives -1");
}

/* Needs the scratch folder to exist. The three groups use different names below it and share no
   state, so their order does not matter; the files they leave behind go with the folder. */
void test_crt_calls(const Trelvix *tv)
{
    tv_group("C runtime file calls");
    names_reach_the_file_system(tv);
    open_with_and_without_a_mode(tv);
    temporary_files(tv);
}
