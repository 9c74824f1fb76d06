/*
 * Counts passed and failed checks in two file-wide counters and prints each failure at once under
 * the group name set last. tv_report turns the totals into the exit code, so it has to run after
 * the last check.
 */
#include "check.h"

#include <stdarg.h>
#include <stdio.h>

static int passed;
static int failed;
static const char *current_group = "";

bool tv_check(bool ok, const char *file, int line, const char *condition,
              const char *what)
{
    if (ok) {
        ++passed;
    } else {
        ++failed;
        printf("FAIL [%s] %s:%d: %s\n    (%s)\n", current_group, file, line,
               what, condition);
    }
    return ok;
}

void tv_group(const char *name)
{
    current_group = name;
    printf("-- %s\n", name);
}

void tv_note(const char *format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    fputs("    ", stdout);
    vprintf(format, arguments);
    fputc('\n', stdout);
    va_end(arguments);
}

int tv_report(void)
{
    printf("%d passed, %d failed\n", passed, failed);
    fflush(stdout);
    /* A run without a single passed check returns 1 even with no failures, so "0 passed, 0 failed"
       cannot look like success. */
    return failed == 0 && passed > 0 ? 0 : 1;
}
