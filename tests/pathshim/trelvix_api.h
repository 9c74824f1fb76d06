/* The DLL as a caller sees it: loaded by name, every export resolved by its
   exact exported name into a pointer of the documented signature. */
#ifndef TRELVIX_TEST_API_H
#define TRELVIX_TEST_API_H

#include <stdbool.h>
#include <stdio.h>
#include <sys/stat.h>
#include <windows.h>

/* Holds the module handle and one typed function pointer per export, so that the tests call the
   DLL through the compiler's type checking. trelvix_load fills it and the test groups receive it
   as const. Slots marked WINAPI use stdcall and the rest the default C convention. On 32-bit
   Windows these differ in who removes the arguments from the stack, so a wrong mark here would
   unbalance it even if the call seemed to work. */
typedef struct Trelvix {
    /* Null if the DLL could not be loaded, and then every slot below is null too. */
    HMODULE module;

    int (*Access)(const char *path, int mode);
    int (*Chmod)(const char *path, int mode);
    BOOL(WINAPI *CopyFileA)(const char *source, const char *target, BOOL fail);
    BOOL (*CreateDirectoryA)(const char *path, SECURITY_ATTRIBUTES *security);
    HANDLE (*CreateFileA)(const char *name, DWORD access, DWORD share,
                          SECURITY_ATTRIBUTES *security, DWORD disposition,
                          DWORD flags, HANDLE template_file);
    HANDLE (*CreateFileMappingA)(HANDLE file, SECURITY_ATTRIBUTES *security,
                                 DWORD protection, DWORD size_high,
                                 DWORD size_low, const char *name);
    /* command_line is not const, as in the Windows function, so pass a writable array and not a
       string literal. */
    BOOL (*CreateProcessA)(const char *application, char *command_line,
                           SECURITY_ATTRIBUTES *process_security,
                           SECURITY_ATTRIBUTES *thread_security,
                           BOOL inherit, DWORD flags, void *environment,
                           const char *directory, STARTUPINFOA *startup,
                           PROCESS_INFORMATION *process);
    BOOL (*DeleteFileA)(const char *path);
    FILE *(*FOpen)(const char *path, const char *mode);
    HANDLE (*FindFirstFileA)(const char *pattern, WIN32_FIND_DATAA *data);
    BOOL (*FindNextFileA)(HANDLE search, WIN32_FIND_DATAA *data);
    DWORD (*GetCurrentDirectoryA)(DWORD size, char *buffer);
    DWORD(WINAPI *GetFileAttributesA)(const char *path);
    BOOL(WINAPI *GetFileAttributesExA)(const char *path,
                                       GET_FILEEX_INFO_LEVELS level,
                                       void *information);
    /* Size comes before buffer here, as in GetCurrentDirectoryA and GetTempPathA, but after it in
       GetModuleFileNameA. */
    DWORD (*GetFullPathNameA)(const char *path, DWORD size, char *buffer,
                              char **file_part);
    DWORD (*GetModuleFileNameA)(HMODULE module, char *buffer, DWORD size);
    DWORD (*GetTempPathA)(DWORD size, char *buffer);
    /* length goes in as the buffer size and comes back as a length in bytes, so it must be set
       again before each call. */
    BOOL (*GetUserNameA)(char *buffer, DWORD *length);
    HMODULE (*LoadLibraryA)(const char *path);
    int (*Mkdir)(const char *path);
    /* name_template is changed in place to the name chosen, so it must be writable. */
    int (*Mkstemp)(char *name_template);
    BOOL (*MoveFileExA)(const char *old_path, const char *new_path,
                        DWORD flags);
    /* Variadic because the permission mode is passed just when flags ask for a file to be created. */
    int (*Open)(const char *path, int flags, ...);
    HANDLE (*OpenFileMappingA)(DWORD access, BOOL inherit, const char *name);
    BOOL (*RemoveDirectoryA)(const char *path);
    int (*Rename)(const char *old_name, const char *new_name);
    /* No size is passed for path, so the caller must supply room for MAX_PATH characters, as the
       Windows function requires. */
    HRESULT(WINAPI *SHGetFolderPathA)(HWND window, int folder, HANDLE token,
                                      DWORD flags, char *path);
    HRESULT(WINAPI *SHGetFolderPathAndSubDirA)(HWND window, int folder,
                                               HANDLE token, DWORD flags,
                                               const char *sub_directory,
                                               char *path);
    BOOL(WINAPI *SetFileAttributesA)(const char *path, DWORD attributes);
    int (*Stat)(const char *path, struct _stat *status);
    int (*Unlink)(const char *path);
} Trelvix;

/* Loads the DLL and resolves all exports, one check per export. Returns
   false when the DLL or any export is missing. */
bool trelvix_load(Trelvix *tv, const wchar_t *dll_name);

#endif
