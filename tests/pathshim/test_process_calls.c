/* Starting a process: the parent passes UTF-8 names, the child (this
   program again, under a non-ASCII name) checks what it received with
   the system's wide calls and answers with its exit code. */
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include "check.h"
#include "scratch.h"
#include "tests.h"

enum {
    WRONG_DIRECTORY = 1,
    WRONG_TITLE = 2,
    WRONG_MODULE = 4,
    WRONG_ARGUMENTS = 8,
};

/* argv: program --child <directory> <title> <module> */
int process_child_main(int argc, wchar_t **argv)
{
    if (argc != 5)
        return WRONG_ARGUMENTS;
    int wrong = 0;
    wchar_t directory[1024];
    GetCurrentDirectoryW(1024, directory);
    if (_wcsicmp(directory, argv[2]) != 0)
        wrong |= WRONG_DIRECTORY;
    STARTUPINFOW startup;
    GetStartupInfoW(&startup);
    if (!startup.lpTitle || wcscmp(startup.lpTitle, argv[3]) != 0)
        wrong |= WRONG_TITLE;
    wchar_t module[1024];
    GetModuleFileNameW(NULL, module, 1024);
    if (_wcsicmp(module, argv[4]) != 0)
        wrong |= WRONG_MODULE;
    return wrong;
}

/* Runs one child and returns its exit code, or -1 if none ran. */
static int run_child(const Trelvix *tv, const char *application,
                     const char *command_line, const char *directory,
                     STARTUPINFOA *startup)
{
    char *writable = _strdup(command_line);
    PROCESS_INFORMATION process;
    BOOL created = tv->CreateProcessA(application, writable, NULL, NULL, FALSE, 0,
                                      NULL, directory, startup, &process);
    free(writable);
    if (!created) {
        tv_note("CreateProcessA failed, error %lu", GetLastError());
        return -1;
    }
    /* Only a guard against a child that never ends; not a timing. */
    DWORD exit_code = (DWORD)-1;
    if (WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0)
        GetExitCodeProcess(process.hProcess, &exit_code);
    else
        TerminateProcess(process.hProcess, 99);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return (int)exit_code;
}

void test_process_calls(const Trelvix *tv)
{
    tv_group("process creation");
    wchar_t self[1024];
    GetModuleFileNameW(NULL, self, 1024);
    TestPath child = scratch_path(L"子进程😀.exe");
    if (!CHECK(CopyFileW(self, child.wide, FALSE), "the test program can be copied"))
        return;
    TestPath folder = scratch_path(L"工作😀");
    CreateDirectoryW(folder.wide, NULL);
    const char *title = "标题😀";

    char command_line[8192];
    snprintf(command_line, sizeof command_line, "\"%s\" --child \"%s\" \"%s\" \"%s\"",
             child.utf8, folder.utf8, title, child.utf8);
    STARTUPINFOA startup;
    memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    startup.lpTitle = (char *)title;
    int code = run_child(tv, child.utf8, command_line, folder.utf8, &startup);
    if (!CHECK(code == 0, "application, command line, directory and title arrive intact"))
        tv_note("child reported %d", code);

    CHECK(startup.lpDesktop == NULL, "a null desktop stays null in the record");
    CHECK(startup.lpTitle != title && startup.lpTitle &&
              !wcscmp((const wchar_t *)startup.lpTitle, L"标题😀"),
          "the record keeps the UTF-16 title copy afterwards");
    free(startup.lpTitle);

    /* No application name and no directory: both must reach the wide call
       as null, so the program comes from the command line and the child
       inherits our directory. */
    SetCurrentDirectoryW(scratch_dir()->wide);
    wchar_t here[1024];
    GetCurrentDirectoryW(1024, here);
    TestPath current = path_from_wide(here);
    snprintf(command_line, sizeof command_line, "\"%s\" --child \"%s\" \"%s\" \"%s\"",
             child.utf8, current.utf8, title, child.utf8);
    memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    startup.lpTitle = (char *)title;
    code = run_child(tv, NULL, command_line, NULL, &startup);
    if (!CHECK(code == 0, "null application name and directory stay null"))
        tv_note("child reported %d", code);
    free(startup.lpTitle);
}
