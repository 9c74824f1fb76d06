/* The test program's bookkeeping: checks, groups and the closing line. */
#ifndef TRELVIX_TEST_CHECK_H
#define TRELVIX_TEST_CHECK_H

#include <stdbool.h>

bool tv_check(bool ok, const char *file, int line, const char *condition,
              const char *what);
#define CHECK(condition, what) \
    tv_check((condition), __FILE__, __LINE__, #condition, (what))

/* Starts a named group of checks; failures are reported under it. */
void tv_group(const char *name);
/* Extra detail printed under the last failure, printf-style. */
void tv_note(const char *format, ...) __attribute__((format(printf, 1, 2)));
/* Prints "N passed, N failed" and returns the process exit code. */
int tv_report(void);

#endif
