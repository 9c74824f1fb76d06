/* The record filler on its own, fed wide records no file system here can
   produce: names whose UTF-8 form is longer than the narrow field. */
#include <string.h>

#include "check.h"
#include "find_record.h"
#include "scratch.h"
#include "tests.h"

/* One generated name: head, then unit repeated. For example L"ab" and 70 times a four-byte
   character gives 2 + 280 = 282 bytes, of which 258 are to be kept. */
typedef struct {
    const char *what;
    const wchar_t *head; /* written once */
    const wchar_t *unit; /* then repeated */
    int times;
    size_t kept; /* bytes expected in the field */
} NameCase;

/* The caller's field must have room for the whole name and its terminator. The largest case, 259
   letters, fills the 260 units of cFileName exactly. */
static void build(wchar_t *out, const NameCase *name)
{
    wcscpy(out, name->head);
    for (int i = 0; i < name->times; ++i)
        wcscat(out, name->unit);
}

/* The field must start with the first `kept` bytes of the full UTF-8
   name and be zero from there to its end. */
static void check_field(const char *field, size_t field_size,
                        const wchar_t *wide_name, const NameCase *name)
{
    /* Holds the uncut name; the longest case takes 300 bytes and a terminator. */
    char full[1200];
    WideCharToMultiByte(CP_UTF8, 0, wide_name, -1, full, sizeof full, NULL, NULL);
    /* The length test comes first so that the comparison stays within the converted name. The tail
       must be zero although the callers preset the record to 0xCC, so the filler has to clear it
       itself; with 259 bytes kept, the tail is just the terminator. */
    bool ok = strlen(full) >= name->kept && !memcmp(field, full, name->kept) &&
              untouched(field + name->kept, field_size - name->kept, 0);
    if (!CHECK(ok, name->what))
        tv_note("field holds %u bytes, expected %u",
                (unsigned)strnlen(field, field_size), (unsigned)name->kept);
}

static void long_names(void)
{
    /* The field has 260 bytes, so 259 are left for the name. 86 characters of three bytes make 258
       and one more would need 261; 64 of four bytes make 256. After one ASCII byte the 86
       characters end exactly at 259, and after two ASCII bytes the 64 end at 258. */
    static const NameCase cases[] = {
        {"259 ASCII characters fit exactly", L"", L"a", 259, 259},
        {"100 three-byte characters (300 bytes) keep 86 whole", L"", L"中", 100, 258},
        {"75 four-byte characters (300 bytes) keep 64 whole", L"", L"😀", 75, 256},
        {"a cut that falls on a boundary keeps 259 bytes", L"a", L"中", 90, 259},
        {"a four-byte character across byte 259 is left out whole", L"ab", L"😀", 70, 258},
        {"a short name stays as it is", L"", L"中", 3, 9},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        WIN32_FIND_DATAW wide;
        memset(&wide, 0, sizeof wide);
        build(wide.cFileName, &cases[i]);
        WIN32_FIND_DATAA narrow;
        memset(&narrow, 0xCC, sizeof narrow);
        TvFillFindData(&narrow, &wide);
        check_field(narrow.cFileName, sizeof narrow.cFileName, wide.cFileName,
                    &cases[i]);
    }
}

static void short_names(void)
{
    /* Here 13 of the 14 bytes are usable. Four three-byte characters take 12, so an added X fits
       at 13 while a fifth three-byte character would need 15 and is dropped whole. */
    static const NameCase cases[] = {
        {"an 8.3 name fits the short field", L"ABCDEFGH.", L"T", 3, 12},
        {"13 bytes fit the short field exactly", L"中文字典", L"X", 1, 13},
        {"a short name is cut before a character that does not fit", L"中文字典",
         L"文", 1, 12},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        WIN32_FIND_DATAW wide;
        memset(&wide, 0, sizeof wide);
        wcscpy(wide.cFileName, L"long name.txt");
        build(wide.cAlternateFileName, &cases[i]);
        WIN32_FIND_DATAA narrow;
        /* Preset to a nonzero pattern so that bytes the filler skips show up in the tail check. */
        memset(&narrow, 0xCC, sizeof narrow);
        TvFillFindData(&narrow, &wide);
        check_field(narrow.cAlternateFileName, sizeof narrow.cAlternateFileName,
                    wide.cAlternateFileName, &cases[i]);
    }
}

static void fixed_fields_and_unterminated_names(void)
{
    WIN32_FIND_DATAW wide;
    memset(&wide, 0, sizeof wide);
    /* The nonzero values differ from each other, so words copied to the wrong place would not
       compare equal. */
    wide.dwFileAttributes = 0x11223344;
    wide.ftCreationTime.dwLowDateTime = 0x01020304;
    wide.ftCreationTime.dwHighDateTime = 0x05060708;
    wide.ftLastAccessTime.dwLowDateTime = 0x090A0B0C;
    wide.ftLastWriteTime.dwHighDateTime = 0x0D0E0F10;
    wide.nFileSizeHigh = 7;
    wide.nFileSizeLow = 0xFFFFFFF0;
    wide.dwReserved0 = 0xA5A5A5A5;
    wide.dwReserved1 = 0x5A5A5A5A;
    /* Fields filled to the last unit, no terminator inside. */
    for (int i = 0; i < MAX_PATH; ++i)
        wide.cFileName[i] = L'x';
    for (int i = 0; i < 14; ++i)
        wide.cAlternateFileName[i] = L'y';

    WIN32_FIND_DATAA narrow;
    memset(&narrow, 0xCC, sizeof narrow);
    TvFillFindData(&narrow, &wide);
    /* The 44 bytes are 4 for the attributes, 24 for three file times, 8 for the size and 8 for the
       reserved words. Both records share this layout up to the name. */
    CHECK(!memcmp(&narrow, &wide, 44), "the eleven words before the name are copied");
    /* All 260 wide units are letters, so one must give way to the terminator. The bounded strnlen
       keeps the check inside the field even if that terminator is missing. */
    CHECK(strnlen(narrow.cFileName, MAX_PATH) == 259 && narrow.cFileName[259] == 0,
          "an unterminated wide name gives a terminated 259-byte field");
    CHECK(strnlen(narrow.cAlternateFileName, 14) == 13 &&
              narrow.cAlternateFileName[13] == 0,
          "an unterminated wide short name gives a terminated 13-byte field");
}

void test_find_record(void)
{
    tv_group("find-data record");
    long_names();
    short_names();
    fixed_fields_and_unterminated_names();
}
