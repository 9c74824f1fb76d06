/* Named file mappings: the UTF-8 name is the object's wide name. */
#include <stdio.h>
#include <string.h>

#include "check.h"
#include "scratch.h"
#include "tests.h"

/* A named mapping lives as long as a handle or a view refers to it. The last check therefore needs
   each handle and view opened on the named object to be released first. */
void test_mapping_calls(const Trelvix *tv)
{
    tv_group("file mappings");
    wchar_t wide_name[128];
    /* The process id keeps the name apart from that of another run in the same session. */
    _snwprintf(wide_name, 127, L"Local\\映射😀 %lu",
               (unsigned long)GetCurrentProcessId());
    wide_name[127] = 0;
    char name[512];
    to_utf8(wide_name, name, sizeof name);

    /* INVALID_HANDLE_VALUE as the file means memory backed by the paging file, so the size, here
       4096, has to be given. */
    HANDLE mapping = tv->CreateFileMappingA(INVALID_HANDLE_VALUE, NULL,
                                            PAGE_READWRITE, 0, 4096, name);
    if (!CHECK(mapping != NULL, "CreateFileMappingA creates a named mapping"))
        return;
    /* A length of 0 maps the whole object. */
    char *view = MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0);
    if (view)
        strcpy(view, "shared");

    HANDLE by_wide = OpenFileMappingW(FILE_MAP_READ, FALSE, wide_name);
    CHECK(by_wide != NULL, "the mapping is found by its wide name");
    HANDLE by_utf8 = tv->OpenFileMappingA(FILE_MAP_READ, FALSE, name);
    if (CHECK(by_utf8 != NULL, "OpenFileMappingA finds it by the UTF-8 name")) {
        char *other = MapViewOfFile(by_utf8, FILE_MAP_READ, 0, 0, 0);
        /* The text was written through the first view, so reading it here shows that both names
           lead to one object and not to two. */
        CHECK(other && !strcmp(other, "shared"), "... and it is the same memory");
        if (other)
            UnmapViewOfFile(other);
        CloseHandle(by_utf8);
    }
    if (by_wide)
        CloseHandle(by_wide);
    if (view)
        UnmapViewOfFile(view);
    CloseHandle(mapping);

    HANDLE anonymous = tv->CreateFileMappingA(INVALID_HANDLE_VALUE, NULL,
                                              PAGE_READWRITE, 0, 4096, NULL);
    CHECK(anonymous != NULL, "a null name gives an unnamed mapping");
    if (anonymous)
        CloseHandle(anonymous);
    CHECK(tv->OpenFileMappingA(FILE_MAP_READ, FALSE, name) == NULL,
          "a closed mapping is no longer found");
}
