/* Trelvix: UTF-8 versions of common file-system, process and shell-folder
   calls for 32-bit Windows.

   Each function takes the arguments of the narrow call it is named after,
   except that its text arguments are UTF-8. The text is converted to
   UTF-16, the system's (or the C runtime's) wide call is made with every
   other argument unchanged, and text results come back as UTF-8. A null
   text argument reaches the wide call as null; so does one whose conversion
   fails. Only _TvCopyFileA refuses to call when a conversion gives null.
   The library keeps no state and needs no initialisation.

   Functions whose exported name ends in @n (_TvCopyFileA,
   _TvGetFileAttributesA, _TvGetFileAttributesExA, _TvSetFileAttributesA
   and the two folder-path calls) use the standard calling convention; all
   others use the C convention.

   Results copied into a caller's buffer
   -------------------------------------
   The UTF-8 form of a result can be up to three times as long in bytes as
   the UTF-16 text it comes from, while the buffer sizes callers pass are
   counted for the narrow calls. One rule holds for every call that copies
   text back (_TvGetCurrentDirectoryA, _TvGetTempPathA, _TvGetFullPathNameA,
   _TvGetModuleFileNameA, _TvGetUserNameA and both folder-path calls):

     A result is copied whole, with its terminating NUL, or not at all. It
     is never cut, so a caller never sees a shortened path or half of a
     UTF-8 sequence, and nothing is written past the size the caller
     stated (for the folder-path calls, which take no size, 260 bytes).

   When the result does not fit, the caller's buffer is left exactly as it
   was and the call reports it the way its narrow counterpart reports a
   small buffer:

     _TvGetCurrentDirectoryA, _TvGetTempPathA, _TvGetFullPathNameA,
     _TvGetModuleFileNameA
         return a value of at least the size passed in. It is the number of
         bytes needed, terminator included, when the library knows it. When
         the wide call itself already lacked room, the library knows only
         the UTF-16 count: the first three return the wide call's needed
         size in UTF-16 units (a lower bound of the bytes needed), and
         _TvGetModuleFileNameA returns the size passed in, as the wide call
         does. Calling again with a buffer of the returned size succeeds,
         or at worst reports the exact byte count one round later; for
         _TvGetModuleFileNameA the caller grows its buffer, as with the
         narrow call.
     _TvGetUserNameA
         returns FALSE with *length set to the size needed, terminator
         included: in bytes when the UTF-8 text did not fit, in UTF-16 units
         when the wide call itself lacked room.
     _TvSHGetFolderPathA, _TvSHGetFolderPathAndSubDirA
         return HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER).

   In these cases the library sets the last-error value to
   ERROR_INSUFFICIENT_BUFFER. That and ERROR_NOT_ENOUGH_MEMORY (a work
   buffer could not be allocated, or the stated size is too large to
   allocate one for) are the only errors the library sets itself; every
   other last-error value and C runtime error number is the one the wide
   call or a failed conversion left.

   On success the results are those of the wide call with these byte
   counts: _TvGetCurrentDirectoryA and _TvGetTempPathA return the byte
   length of the copied text; _TvGetUserNameA sets *length to it (both
   without the terminator); _TvGetFullPathNameA and _TvGetModuleFileNameA
   return the wide call's count in UTF-16 units.

   When a call fails, or memory runs out while converting its result, the
   caller's buffer is not touched; such calls return 0 (FALSE, or
   E_OUTOFMEMORY for the folder-path calls). _TvGetModuleFileNameA returns
   (DWORD)-1 when its work buffer cannot be allocated.

   Find-data records
   -----------------
   _TvFindFirstFileA and _TvFindNextFileA fill the narrow record: the name
   field gets at most 259 bytes of UTF-8 and the short-name field at most
   13, each cut at the last whole character that fits and zero-filled to
   the end of the field, so the record always holds valid, terminated
   UTF-8. On failure the record is not touched.

   Other calls
   -----------
   _TvCreateProcessA replaces the desktop and title fields of a given
   start-up record in place by UTF-16 copies, which stay allocated and stay
   in the record after the call (free them with free()).
   _TvOpen reads the permission mode from its variable arguments when the
   flags contain _O_CREAT, as the C runtime's _open does.
   _TvMkstemp fills in the six trailing X characters of the template with
   _mktemp and creates the file exclusively, read-write; it returns -1 if
   the name is taken (errno EEXIST) or the template has no six X. */
#ifndef TRELVIX_H
#define TRELVIX_H

#include <stdio.h>
#include <sys/stat.h>
#include <windows.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The C runtime's file calls. */
int _TvAccess(const char *path, int mode);
int _TvChmod(const char *path, int mode);
FILE *_TvFOpen(const char *path, const char *mode);
int _TvMkdir(const char *path);
int _TvMkstemp(char *name_template);
int _TvOpen(const char *path, int flags, ...);
int _TvRename(const char *old_name, const char *new_name);
int _TvStat(const char *path, struct _stat *status);
int _TvUnlink(const char *path);

/* Files and directories. */
BOOL WINAPI _TvCopyFileA(const char *source, const char *target,
                         BOOL fail_if_exists);
BOOL _TvCreateDirectoryA(const char *path, SECURITY_ATTRIBUTES *security);
HANDLE _TvCreateFileA(const char *name, DWORD access, DWORD share,
                      SECURITY_ATTRIBUTES *security, DWORD disposition,
                      DWORD flags, HANDLE template_file);
BOOL _TvDeleteFileA(const char *path);
DWORD WINAPI _TvGetFileAttributesA(const char *path);
BOOL WINAPI _TvGetFileAttributesExA(const char *path,
                                    GET_FILEEX_INFO_LEVELS level,
                                    void *information);
BOOL _TvMoveFileExA(const char *old_path, const char *new_path, DWORD flags);
BOOL _TvRemoveDirectoryA(const char *path);
BOOL WINAPI _TvSetFileAttributesA(const char *path, DWORD attributes);

/* File mappings. */
HANDLE _TvCreateFileMappingA(HANDLE file, SECURITY_ATTRIBUTES *security,
                             DWORD protection, DWORD maximum_size_high,
                             DWORD maximum_size_low, const char *name);
HANDLE _TvOpenFileMappingA(DWORD access, BOOL inherit, const char *name);

/* Directory listing. */
HANDLE _TvFindFirstFileA(const char *pattern, WIN32_FIND_DATAA *data);
BOOL _TvFindNextFileA(HANDLE search, WIN32_FIND_DATAA *data);

/* Paths the system reports. */
DWORD _TvGetCurrentDirectoryA(DWORD size, char *buffer);
DWORD _TvGetTempPathA(DWORD size, char *buffer);
DWORD _TvGetFullPathNameA(const char *path, DWORD size, char *buffer,
                          char **file_part);

/* Modules and processes. */
HMODULE _TvLoadLibraryA(const char *path);
DWORD _TvGetModuleFileNameA(HMODULE module, char *buffer, DWORD size);
BOOL _TvCreateProcessA(const char *application, char *command_line,
                       SECURITY_ATTRIBUTES *process_security,
                       SECURITY_ATTRIBUTES *thread_security,
                       BOOL inherit_handles, DWORD creation_flags,
                       void *environment, const char *current_directory,
                       STARTUPINFOA *startup, PROCESS_INFORMATION *process);

/* The user and the shell's folders. */
BOOL _TvGetUserNameA(char *buffer, DWORD *length);
HRESULT WINAPI _TvSHGetFolderPathA(HWND window, int folder, HANDLE token,
                                   DWORD flags, char *path);
HRESULT WINAPI _TvSHGetFolderPathAndSubDirA(HWND window, int folder,
                                            HANDLE token, DWORD flags,
                                            const char *sub_directory,
                                            char *path);

#ifdef __cplusplus
}
#endif

#endif
