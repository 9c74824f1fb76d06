#include "Trelvix.h"

#include <stdlib.h>

#include "conversion.h"

BOOL _TvCreateProcessA(const char *application, char *command_line,
                       SECURITY_ATTRIBUTES *process_security,
                       SECURITY_ATTRIBUTES *thread_security,
                       BOOL inherit_handles, DWORD creation_flags,
                       void *environment, const char *current_directory,
                       STARTUPINFOA *startup, PROCESS_INFORMATION *process)
{
    wchar_t *wide_application = Utf8ToUtf16(application);
    wchar_t *wide_command_line = Utf8ToUtf16(command_line);
    wchar_t *wide_directory = Utf8ToUtf16(current_directory);
    /* The narrow and wide start-up records differ only in the type of
       their text pointers, so the caller's record, extended or not, is
       handed on as it is once its two texts are wide. The copies stay in
       it: the caller owns them from here on. */
    if (startup) {
        startup->lpDesktop = (char *)Utf8ToUtf16(startup->lpDesktop);
        startup->lpTitle = (char *)Utf8ToUtf16(startup->lpTitle);
    }
    BOOL created = CreateProcessW(wide_application, wide_command_line,
                                  process_security, thread_security,
                                  inherit_handles, creation_flags, environment,
                                  wide_directory, (STARTUPINFOW *)startup,
                                  process);
    free(wide_application);
    free(wide_command_line);
    free(wide_directory);
    return created;
}
