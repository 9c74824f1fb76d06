// What KsErrorGetFault tells of a refused text, a list a form cannot hold
// and a failed write: the code, the place and the values the English
// message names, so a program can word each fault in its own language.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <sys/resource.h>

#include "support.h"

using namespace kstest;

namespace {

// What one error string told. The fault's texts are copied into strings so that they compare by
// content and stay usable after the error is released; when got is false they are empty and fault
// is all zeros.
struct Told {
    bool got = false;
    std::string text;
    KsFault fault{};
    std::string path, value, value2;
};

Told told(KsStringRef error)
{
    Told t;
    t.text = textOf(error);
    t.got = KsErrorGetFault(error, &t.fault) != 0;
    if (t.got) {
        t.path = t.fault.path;
        t.value = t.fault.value;
        t.value2 = t.fault.value2;
    }
    return t;
}

// Reads bytes as a stream does, with every form; whether they were
// refused, and the fault.
bool refused(std::string_view bytes, Told &t)
{
    // One folder serves each call in the process, and the same file is written anew each time; the
    // damage test below calls this up to 3,000 times.
    static const TempDir dir;
    spit(dir.file("in"), bytes);
    Owned stream(KsReadStreamCreateWithFile(nullptr, makeUrl(dir.file("in")).get()));
    EXPECT_TRUE(KsReadStreamOpen(stream.get()));
    KsStringRef error = nullptr;
    Owned list(KsPropertyListCreateFromStream(nullptr, stream.get(), 0, 0, nullptr, &error));
    Owned errorRef(error);
    if (list)
        return false;
    // The fault is looked up from the error string itself, so this must run while errorRef still
    // holds it.
    t = told(error);
    return true;
}

Told readFault(std::string_view bytes)
{
    Told t;
    // A failed EXPECT does not leave the function: if the bytes are read after all, the caller
    // gets a Told whose got is false.
    EXPECT_TRUE(refused(bytes, t)) << bytes;
    return t;
}

// Writes list to a new file in the given form, expects a negative result, and returns the fault.
// The return value is made before errorRef is destroyed, so told still has a live error to ask.
Told writeFault(KsPropertyListRef list, int32_t format)
{
    TempDir dir;
    Owned stream(KsWriteStreamCreateWithFile(nullptr, makeUrl(dir.file("out")).get()));
    EXPECT_TRUE(KsWriteStreamOpen(stream.get()));
    KsStringRef error = nullptr;
    EXPECT_LT(KsPropertyListWriteToStream(list, stream.get(), format, &error), 0);
    Owned errorRef(error);
    KsWriteStreamClose(stream.get());
    return told(error);
}

Owned listOf(std::string_view xml)
{
    Parsed p = parseXml(xml);
    EXPECT_TRUE(p.list) << p.error;
    // A member of a local variable is not moved by a plain return, so the move is spelled out.
    // After a failed parse the result is empty and the test goes on with it.
    return std::move(p.list);
}

}  // namespace

TEST(Faults, RefusedTextsGiveTheirCodePlaceAndValues)
{
    // Lines and columns count from 1 and mostly point at the start of what is wrong. In the second
    // case <plist>, <dict> and the key take 7 + 6 + 12 = 25 characters, so <integer> is at column
    // 26. An unexpected end is one past the last character: 14 characters give column 15. An odd
    // hex digit is noticed at the closing bracket, and an unclosed string is placed at its opening
    // quote. Binary lists and bytes of no form have no such place and give 0 for both.
    struct Case {
        const char *text;
        int32_t code, format, line, column;
        const char *value, *value2;
    } cases[] = {
        {"<plist>\n<dict>\n</array></plist>", KS_FAULT_MISMATCHED_END_TAG, KS_FORMAT_XML, 3, 1, "array", "dict"},
        {"<plist><dict><key>a</key><integer>x1</integer></dict></plist>", KS_FAULT_MALFORMED_INTEGER,
         KS_FORMAT_XML, 1, 26, "x1", ""},
        {"<plist><array><string>a</string></ array></plist>", KS_FAULT_MALFORMED_END_TAG, KS_FORMAT_XML, 1, 33, "", ""},
        {"<plist><dict><key>k</key><true/><key>k</key><false/></dict></plist>", KS_FAULT_DUPLICATE_KEY,
         KS_FORMAT_XML, 1, 33, "k", ""},
        {"<plist><date>2020-13-01</date></plist>", KS_FAULT_MALFORMED_DATE, KS_FORMAT_XML, 1, 8, "2020-13-01", ""},
        {"<plist><string>a &nope; b</string></plist>", KS_FAULT_BAD_ENTITY, KS_FORMAT_XML, 1, 18, "&nope;", ""},
        {"<plist><widget/></plist>", KS_FAULT_UNKNOWN_ELEMENT, KS_FORMAT_XML, 1, 8, "widget", ""},
        {"<plist><array><key>a</key></array></plist>", KS_FAULT_MISPLACED_ELEMENT, KS_FORMAT_XML, 1, 15, "key", ""},
        {"<plist><true/><true/></plist>", KS_FAULT_MORE_THAN_ONE_VALUE, KS_FORMAT_XML, 1, 15, "", ""},
        {"<plist><array>", KS_FAULT_UNEXPECTED_END, KS_FORMAT_XML, 1, 15, "", ""},
        {"{\"a\": 1,\n \"a\": 2}", KS_FAULT_DUPLICATE_KEY, KS_FORMAT_JSON, 2, 2, "a", ""},
        {"[1, null]", KS_FAULT_NULL, KS_FORMAT_JSON, 1, 5, "", ""},
        {"[1 2]", KS_FAULT_UNEXPECTED_CHARACTER, KS_FORMAT_JSON, 1, 4, "2", ""},
        {"[99999999999999999999]", KS_FAULT_INTEGER_OUT_OF_RANGE, KS_FORMAT_JSON, 1, 2, "", ""},
        {"{ a = (b, c;\n}", KS_FAULT_UNEXPECTED_CHARACTER, KS_FORMAT_OPENSTEP, 1, 12, ";", ""},
        {"{ a = \"b; }", KS_FAULT_STRING_NOT_CLOSED, KS_FORMAT_OPENSTEP, 1, 7, "", ""},
        {"( <0fb> )", KS_FAULT_MALFORMED_DATA, KS_FORMAT_OPENSTEP, 1, 7, "", ""},
        {"bplist00\x08", KS_FAULT_TRUNCATED, KS_FORMAT_BINARY, 0, 0, "", ""},
        // The excerpt shows a control character as "?".
        {"\x7f\x45LF junk", KS_FAULT_NO_FORM, 0, 0, 0, "?ELF junk", ""},
    };
    for (const Case &c : cases) {
        const Told t = readFault(c.text);
        // Without a fault the fields below would be defaults, and each comparison would fail with
        // a misleading reason.
        ASSERT_TRUE(t.got) << c.text;
        EXPECT_EQ(t.fault.code, c.code) << t.text;
        EXPECT_EQ(t.fault.format, c.format) << t.text;
        EXPECT_EQ(t.fault.line, c.line) << t.text;
        EXPECT_EQ(t.fault.column, c.column) << t.text;
        EXPECT_EQ(t.value, c.value) << t.text;
        EXPECT_EQ(t.value2, c.value2) << t.text;
        // A refused text is located by line and column; the path is for values in a list that was
        // read but cannot be written.
        EXPECT_EQ(t.path, "") << t.text;
    }
}

TEST(Faults, AValueATextFormCannotHoldIsNamedByItsPathAndType)
{
    // Holds several kinds of value, to show that the fault names one exact place: the integer is
    // item 0 of the array under key b, hence /b/0.
    Owned list = listOf("<plist><dict><key>b</key><array><integer>1</integer></array>"
                        "<key>blob</key><data>AAEC</data><key>x/y</key><real>nan</real></dict></plist>");
    Told openStep = writeFault(list.get(), KS_FORMAT_OPENSTEP);
    ASSERT_TRUE(openStep.got);
    EXPECT_EQ(openStep.fault.code, KS_FAULT_CANNOT_HOLD);
    EXPECT_EQ(openStep.fault.format, KS_FORMAT_OPENSTEP);
    EXPECT_EQ(openStep.path, "/b/0");
    EXPECT_EQ(openStep.value, "integer");
    EXPECT_EQ(openStep.text, "The old-style text form cannot hold the integer at /b/0.");

    Owned dataOnly = listOf("<plist><dict><key>blob</key><data>AAEC</data></dict></plist>");
    Told json = writeFault(dataOnly.get(), KS_FORMAT_JSON);
    ASSERT_TRUE(json.got);
    EXPECT_EQ(json.fault.code, KS_FAULT_CANNOT_HOLD);
    EXPECT_EQ(json.fault.format, KS_FORMAT_JSON);
    EXPECT_EQ(json.path, "/blob");
    EXPECT_EQ(json.value, "data");

    // A slash inside a key is written ~1, as in JSON Pointer, so /x~1y is the one key x/y and not
    // a key y inside x. The value here is NaN and not the type, since other reals do have a JSON
    // form.
    Owned nan = listOf("<plist><dict><key>x/y</key><real>nan</real></dict></plist>");
    Told encoded = writeFault(nan.get(), KS_FORMAT_JSON_ENCODED);
    ASSERT_TRUE(encoded.got);
    EXPECT_EQ(encoded.path, "/x~1y");
    EXPECT_EQ(encoded.value, "NaN");

    // A string XML 1.0 cannot hold, read from a file written before.
    Owned control = listOf("<plist><dict><key>k</key><string>a&#1;b</string></dict></plist>");
    // The reader accepts the reference &#1; but the XML writer refuses the character, so the fault
    // can only come from writing. Its value names the character by code point.
    Told xml = writeFault(control.get(), KS_FORMAT_XML);
    ASSERT_TRUE(xml.got);
    EXPECT_EQ(xml.fault.code, KS_FAULT_XML_FORBIDS) << xml.text;
    EXPECT_EQ(xml.fault.format, KS_FORMAT_XML);
    EXPECT_EQ(xml.path, "/k");
    EXPECT_EQ(xml.value, "U+0001");

    Owned root = listOf("<plist><true/></plist>");
    // No key or index leads to the root, so an empty path here is a real answer and not a missing
    // one.
    Told top = writeFault(root.get(), KS_FORMAT_OPENSTEP);
    EXPECT_EQ(top.value, "boolean");
    EXPECT_EQ(top.path, "") << "the root has the empty path";
}

TEST(Faults, AFailedWriteGivesTheSystemsErrorNumber)
{
    TempDir dir;
    const std::string target = dir.file("a.plist");
    Owned list = listOf("<plist><string>" + std::string(100000, 'x') + "</string></plist>");
    // The size limit and the ignored signal would affect the tests that follow, so both are set in
    // a child. Its exit code tells which step failed: 2 the open, 3 no fault, 4 another code, 5
    // another error number.
    int code = inChild([&] {
        // By default SIGXFSZ ends a process that writes past its limit; when it is ignored, the
        // write fails with EFBIG instead.
        signal(SIGXFSZ, SIG_IGN);
        // The string alone is 100,000 bytes, so the text cannot fit in 4096 whatever the writer
        // puts around it.
        struct rlimit limit = {4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        Owned stream(KsWriteStreamCreateWithFile(nullptr, makeUrl(target).get()));
        if (!KsWriteStreamOpen(stream.get()))
            return 2;
        KsStringRef error = nullptr;
        KsPropertyListWriteToStream(list.get(), stream.get(), KS_FORMAT_XML, &error);
        Owned errorRef(error);
        KsFault fault{};
        if (!KsErrorGetFault(error, &fault))
            return 3;
        if (fault.code != KS_FAULT_WRITE)
            return 4;
        // The fault carries the error number as decimal text.
        return std::string(fault.value) == std::to_string(EFBIG) ? 0 : 5;
    });
    EXPECT_EQ(code, 0);
}

TEST(Faults, OnlyTheRuntimesErrorStringsHaveAFault)
{
    KsFault fault{};
    // A marker no call should produce: finding it unchanged after both refused lookups shows that
    // they leave the caller's struct alone.
    fault.code = -7;
    EXPECT_FALSE(KsErrorGetFault(nullptr, &fault));
    // Worded like a reader's message, so a lookup that went by the text alone would be caught.
    Owned own = makeString("XML error at line 1, column 1: malformed end tag.");
    EXPECT_FALSE(KsErrorGetFault(own.get(), &fault)) << "a string of the caller's is no error";
    EXPECT_EQ(fault.code, -7);
    // The data and the empty list are released when the lambda returns and only the error string
    // survives, so the fault must not depend on them.
    Owned empty = [] {
        KsStringRef error = nullptr;
        Owned data(KsDataCreate(nullptr, nullptr, 0));
        Owned list(KsPropertyListCreateFromXMLData(nullptr, data.get(), 0, &error));
        return Owned(error);
    }();
    ASSERT_TRUE(KsErrorGetFault(empty.get(), &fault));
    EXPECT_EQ(fault.code, KS_FAULT_NO_LIST);
    // There is no object to name, and -1 says so because 0 is a valid object number.
    EXPECT_EQ(fault.object, -1);
}

// Every message the readers give for a damaged list is one a program can
// word: texts cut short and bytes changed throughout lists in each form.
TEST(Faults, EveryDamagedListGetsAKnownCode)
{
    Owned list = listOf(slurp(fixturePath("standard.plist")));
    // The same list as XML and as binary, then an old-style and a JSON text written by hand so
    // that they hold strings, an escape, a comment, data and nested containers to damage.
    std::vector<std::string> forms = {xmlOf(list.get()), binaryOf(list.get()),
                                      R"({ name = "Quorvel"; items = ( a, <0fbd>, "b\n" ); /* c */ })",
                                      R"({"name": "Quorvel", "n": [1, 2.5, true, {"k": "v"}]})"};
    const char bad[] = {'<', '>', '"', '\'', '}', ']', ')', '&', ';', '\x01', '\xff', '9', '/', ','};
    int seen = 0;
    for (const std::string &text : forms) {
        // Takes at most 50 places in each text: 500 bytes give a step of 11, and a text under 50
        // bytes is tried at each place. Starting at 1 keeps a cut text from being empty.
        const size_t step = text.size() / 50 + 1;
        for (size_t at = 1; at < text.size(); at += step) {
            // The 14 variants from 0 to 13 put a bad byte at this place; the last, 14, cuts the
            // text there, which is why the loop runs to the array's size inclusive.
            for (int variant = 0; variant <= int(sizeof bad); ++variant) {
                std::string damaged = variant == int(sizeof bad) ? text.substr(0, at) : text;
                if (variant < int(sizeof bad))
                    damaged[at] = bad[variant];
                Told t;
                // Some damage still leaves a valid list, such as a letter in a string turned into
                // 9; there is no fault to look at then.
                if (!refused(damaged, t))
                    continue;
                ++seen;
                ASSERT_TRUE(t.got);
                ASSERT_NE(t.fault.code, KS_FAULT_OTHER) << t.text;
                // Binary faults have no line, but a fault in a text form must say where it is.
                if (t.fault.format != KS_FORMAT_BINARY) {
                    ASSERT_GT(t.fault.line, 0) << t.text;
                }
            }
        }
    }
    // At most 4 forms times 50 places times 15 variants are tried. Without a lower bound the test
    // would pass even if nothing was refused and no fault was ever looked at.
    EXPECT_GT(seen, 400) << "the damage must reach the readers";
    for (const std::string &name : fixtureFiles()) {
        Parsed p = readFile(name);
        if (!p.list) {
            // The bytes are read again through a stream, and readFault itself fails the test if
            // that route accepts what readFile refused.
            Told t = readFault(slurp(name));
            EXPECT_NE(t.fault.code, KS_FAULT_OTHER) << name << ": " << t.text;
        }
    }
}
