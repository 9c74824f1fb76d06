/* The test program for Trelvix.dll: loads it by name from its own folder
   and checks what a caller relies on. Run under Wine by ctest. */
#include <stdio.h>
#include <windows.h>

#include <shellapi.h>
#include <stdlib.h>
#include <wchar.h>

#include "check.h"
#include "scratch.h"
#include "tests.h"

/* A crash inside the DLL must end the run with a message, not wait for
   a debugger that nobody will attach. */
static LONG WINAPI report_crash(EXCEPTION_POINTERS *exception)
{
    printf("CRASH: exception %#lx at %p\n",
           (unsigned long)exception->ExceptionRecord->ExceptionCode,
           exception->ExceptionRecord->ExceptionAddress);
    tv_report();
    fflush(stdout);
    ExitProcess(3);
}

int main(void)
{
    int argc = 0;
    wchar_t **argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argv && argc >= 2 && !wcscmp(argv[1], L"--child"))
        return process_child_main(argc, argv);

    setvbuf(stdout, NULL, _IONBF, 0);
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    SetUnhandledExceptionFilter(report_crash);

    Trelvix tv;
    if (trelvix_load(&tv, L"Trelvix.dll")) {
        if (CHECK(scratch_create(), "a scratch folder with a non-ASCII name")) {
            test_calling_conventions(&tv);
            test_file_calls(&tv);
            test_mapping_calls(&tv);
            test_crt_calls(&tv);
            test_find_calls(&tv);
            test_path_calls(&tv);
            test_module_calls(&tv);
            test_process_calls(&tv);
            test_user_name(&tv);
            test_folder_calls(&tv);
            /* Leave the folder so it can be removed. */
            SetCurrentDirectoryW(L"C:\\");
            scratch_remove();
        }
    }
    test_find_record();
    LocalFree(argv);
    return tv_report();
}
