/* The groups of checks the test program runs, one file each. */
#ifndef TRELVIX_TEST_TESTS_H
#define TRELVIX_TEST_TESTS_H

#include "trelvix_api.h"

void test_calling_conventions(const Trelvix *tv);
void test_file_calls(const Trelvix *tv);
void test_mapping_calls(const Trelvix *tv);
void test_crt_calls(const Trelvix *tv);
void test_find_calls(const Trelvix *tv);
void test_find_record(void);
void test_path_calls(const Trelvix *tv);
void test_module_calls(const Trelvix *tv);
void test_process_calls(const Trelvix *tv);
void test_user_name(const Trelvix *tv);
void test_folder_calls(const Trelvix *tv);

/* The child side of the process-creation checks. */
int process_child_main(int argc, wchar_t **argv);

#endif
