// Which form a text is read in, and what each writer's text reads back as:
// every form reads its own writer's text back equal, top-level scalars
// included; an XML file holds nothing other XML readers refuse.
#include <gtest/gtest.h>

#include "support.h"

using namespace kstest;

namespace {

// The path climbs one directory out of the fixtures to a Python script, which the XML file test
// below runs to read a saved file with a reader other than this runtime's.
const std::string kPeer = std::string(KESTRUNE_FIXTURES) + "/../plistlib_peer.py";

// The length goes along with the pointer, so the text needs no closing NUL. A false `complete`
// says the text is only the start of a longer one; a null `path` leaves the decision to the text
// alone.
int32_t formOf(std::string_view text, bool complete, const char *path = nullptr)
{
    return KsPropertyListGetFormOfText(reinterpret_cast<const uint8_t *>(text.data()), int32_t(text.size()),
                                       complete ? 1 : 0, path);
}

// In these rows 0 means that more bytes are needed, and it is expected only of a start: "42" is 0
// as a start, since more may follow, and JSON once complete. A -1 means no form fits, which "&"
// shows from its first byte even as a start.
TEST(FormOfText, IsDecidedAsTheStreamReaderDecidesIt)
{
    struct Case {
        const char *text;
        bool complete;
        const char *path;
        int32_t form;
    };
    // The two path rows at the end fix how a name counts: the extension matches in any case, as
    // .JSON shows, and a directory called x.json does not make the file inside it JSON.
    const Case cases[] = {
        {"<plist><true/></plist>", true, nullptr, KS_FORMAT_XML},
        {"\xEF\xBB\xBF\n <?xml version=\"1.0\"?>", false, nullptr, KS_FORMAT_XML},
        // Old-style data at the top begins with '<' too.
        {"<0fbd 7777>", true, nullptr, KS_FORMAT_OPENSTEP},
        {"<>", true, nullptr, KS_FORMAT_OPENSTEP},
        {"<dict>", true, nullptr, KS_FORMAT_XML},
        {"<0fbd 77", false, nullptr, 0},
        {"<0fbd 77", true, nullptr, KS_FORMAT_XML},
        {"bplist00", true, nullptr, KS_FORMAT_BINARY},
        {"bpl", false, nullptr, 0},
        {"bpl", true, nullptr, KS_FORMAT_XML},
        {"   ", false, nullptr, 0},
        // What reads as JSON is JSON; the rest of what may be is old-style.
        {"42", true, nullptr, KS_FORMAT_JSON},
        {"42", false, nullptr, 0},
        {"\"tab\\there \\u0001\"", true, nullptr, KS_FORMAT_JSON},
        {"\"a\" = b;", true, nullptr, KS_FORMAT_OPENSTEP},
        {"true", true, nullptr, KS_FORMAT_JSON},
        {"null", true, nullptr, KS_FORMAT_OPENSTEP},
        {"{}", true, nullptr, KS_FORMAT_JSON},
        {"{ a = b; }", true, nullptr, KS_FORMAT_OPENSTEP},
        {"{\"a\": 1}", false, nullptr, KS_FORMAT_JSON},
        {"[1", false, nullptr, KS_FORMAT_JSON},
        {"(a)", false, nullptr, KS_FORMAT_OPENSTEP},
        {"abc", true, nullptr, KS_FORMAT_OPENSTEP},
        // A .json file is JSON whatever it holds, but a binary list is binary.
        {"<plist><true/></plist>", true, "/x/list.JSON", KS_FORMAT_JSON},
        {"bplist00", true, "/x/list.json", KS_FORMAT_BINARY},
        {"abc", true, "/x.json/list", KS_FORMAT_OPENSTEP},
        {"&", false, nullptr, -1},
        {"\x01", true, nullptr, -1},
    };
    // EXPECT rather than ASSERT lets the remaining rows run after one fails, and the printed text
    // tells which it was.
    for (const Case &c : cases)
        EXPECT_EQ(formOf(c.text, c.complete, c.path), c.form) << c.text << (c.complete ? "" : " (a start)");
}

// Lists made from their XML bodies.
const char *const kLists[] = {
    "<string>42</string>",
    "<string>true</string>",
    "<string>-1.5e3</string>",
    "<string>null</string>",
    "<string></string>",
    "<string>abc</string>",
    "<string>tab\there &#1;</string>",
    "<string>\"quoted\" \\ and /* not a comment */</string>",
    "<integer>42</integer>",
    "<integer>-7</integer>",
    "<integer>18446744073709551615</integer>",
    "<real>1.5</real>",
    "<real>-0.0</real>",
    "<real>1e+300</real>",
    "<true/>",
    "<false/>",
    "<data>AQID</data>",
    "<date>2001-01-01T00:00:00Z</date>",
    "<dict/>",
    "<array/>",
    "<dict><key>CF$UID</key><integer>3</integer></dict>",
    "<dict><key>42</key><string>42</string><key>t</key><array><string>true</string><data></data></array></dict>",
};

// A list is parsed from its XML body, written to a file in one form, read back with the form found
// anew, and compared through its XML text. Where a form cannot hold the list, the write itself
// must fail.
TEST(RoundTrip, EveryFormReadsItsOwnTextBackEqualAndAsItself)
{
    TempDir dir;
    // `readAs` differs from `code` for the encoded JSON, which is a way of writing; what it writes
    // is read as plain JSON.
    struct Form {
        int32_t code;
        const char *file;
        int32_t readAs;
    };
    // Four forms share the name list.plist, so there the reader has to tell them apart by content.
    // JSON is tried again under list.json, where the name decides.
    const Form forms[] = {
        {KS_FORMAT_XML, "list.plist", KS_FORMAT_XML},
        {KS_FORMAT_BINARY, "list.plist", KS_FORMAT_BINARY},
        {KS_FORMAT_OPENSTEP, "list.plist", KS_FORMAT_OPENSTEP},
        {KS_FORMAT_JSON, "list.plist", KS_FORMAT_JSON},
        {KS_FORMAT_JSON, "list.json", KS_FORMAT_JSON},
        {KS_FORMAT_JSON_ENCODED, "list.txt", KS_FORMAT_JSON},
    };
    for (const char *body : kLists) {
        Parsed p = parseXml("<plist>" + std::string(body) + "</plist>");
        ASSERT_TRUE(p.list) << body << ": " << p.error;
        // This text is the yardstick for all the forms. Its tags carry the type, so a string 42
        // that came back as the integer 42 would show as a difference.
        const std::string xml = xmlOf(p.list.get());
        // The prefix matches both <data> and <date> but not <dict>, and it also finds the empty
        // data nested in the last list.
        const bool hasDateOrData = std::string(body).find("<da") != std::string::npos;
        for (const Form &f : forms) {
            SCOPED_TRACE(std::string(body) + " as " + std::to_string(f.code) + " in " + f.file);
            const std::string path = dir.file(f.file);
            // XML 1.0 holds no U+0001: the XML file refuses it (below).
            if (f.code == KS_FORMAT_XML && std::string(body).find("&#1;") != std::string::npos) {
                EXPECT_LT(writeFile(p.list.get(), path, f.code), 0);
                continue;
            }
            // The validity check and the writer have to agree: what the check turns down must give
            // a negative result here, and what it accepts must be written below.
            if (!KsPropertyListIsValid(p.list.get(), f.code)) {
                EXPECT_LT(writeFile(p.list.get(), path, f.code), 0);
                continue;
            }
            // A failed write has to end the test here, because the read that follows could
            // otherwise pick up the file an earlier form left under the same name.
            ASSERT_GT(writeFile(p.list.get(), path, f.code), 0);
            Parsed back = readFile(path);
            ASSERT_TRUE(back.list) << back.error << "\n" << slurp(path);
            // "{}" is JSON too, the same empty dictionary.
            const bool emptyDict = std::string(body) == "<dict/>";
            // The condition covers both tests before the `?`, so the exception holds for the empty
            // dictionary in old-style alone. The string 42 written in old-style must still be read
            // as old-style, though a bare 42 would be taken for JSON.
            EXPECT_EQ(back.format, emptyDict && f.code == KS_FORMAT_OPENSTEP ? KS_FORMAT_JSON : f.readAs)
                << slurp(path);
            // Encoded dates and data come back as their strings.
            if (f.code != KS_FORMAT_JSON_ENCODED || !hasDateOrData) {
                EXPECT_EQ(xmlOf(back.list.get()), xml) << slurp(path);
            }
        }
    }
}

// --- an XML file for other readers -------------------------------------------------------

TEST(XmlFile, HoldsNoCharacterXmlForbidsAndSaysWhichValueDoes)
{
    TempDir dir;
    struct Case {
        const char *name;
        const char *reference;  // in the XML text this runtime reads
        const char *refused;    // as the message names it, or null: written
    };
    // The rows stand on both sides of the edges of what XML 1.0 allows: U+001F is refused and the
    // space written, U+FFFD written and U+FFFE refused, U+FFFF refused and U+10000 written. Tab,
    // line feed and CR are the control characters allowed.
    const Case cases[] = {
        {"NUL", "&#0;", "U+0000"},        {"U+0001", "&#1;", "U+0001"},      {"backspace", "&#8;", "U+0008"},
        {"tab", "&#9;", nullptr},         {"line feed", "&#10;", nullptr},  {"vertical tab", "&#11;", "U+000B"},
        {"form feed", "&#12;", "U+000C"}, {"CR", "&#13;", nullptr},         {"U+000E", "&#14;", "U+000E"},
        {"U+001F", "&#31;", "U+001F"},    {"space", "&#32;", nullptr},      {"U+FFFD", "&#xFFFD;", nullptr},
        {"U+FFFE", "&#xFFFE;", "U+FFFE"}, {"U+FFFF", "&#xFFFF;", "U+FFFF"}, {"U+10000", "&#x10000;", nullptr},
    };
    const std::string path = dir.file("saved.plist");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Such a text is still read, as it was written before.
        Parsed p = parseXml(std::string("<plist><dict><key>a</key><array><string>fine</string><string>x") +
                            c.reference + "y</string></array></dict></plist>");
        ASSERT_TRUE(p.list) << p.error;
        // The file is filled afresh for each row, since the row before has left a binary or XML
        // list in it; a refusal must leave exactly these words behind.
        spit(path, "the old contents");
        // The stream is driven by hand here to get at the error string. It is opened and closed
        // even when the write is refused, so neither step may empty the existing file.
        Owned stream(KsWriteStreamCreateWithFile(nullptr, makeUrl(path).get()));
        ASSERT_TRUE(KsWriteStreamOpen(stream.get()));
        KsStringRef error = nullptr;
        const int32_t written = KsPropertyListWriteToStream(p.list.get(), stream.get(), KS_FORMAT_XML, &error);
        KsWriteStreamClose(stream.get());
        // This owns the message until the end of the row, so the raw `error` stays usable in the
        // checks below.
        Owned errorRef(error);
        if (c.refused != nullptr) {
            EXPECT_LT(written, 0);
            // The place is given as keys and zero-based indexes: /a/1 is the second string of the
            // array under the key a, after "fine" at index 0.
            EXPECT_EQ(textOf(error), "An XML file cannot hold the string at /a/1: it holds " + std::string(c.refused) +
                                         ", which XML 1.0 allows in no form, so other programs would refuse the file.");
            EXPECT_EQ(slurp(path), "the old contents");
            // Binary holds it.
            EXPECT_GT(writeFile(p.list.get(), path, KS_FORMAT_BINARY), 0);
            continue;
        }
        ASSERT_GT(written, 0) << textOf(error);
        std::string out;
        // Only a row whose XML was written gets this far, so the file still holds that XML and not
        // the binary list of the refused branch.
        run({KESTRUNE_PYTHON, kPeer, "canon", path}, &out);
        EXPECT_EQ(out.find("unreadable"), std::string::npos) << out;
    }
}

// Two answers are checked apart: the return value says whether the text reads at all, `asFile`
// whether it may be saved unchanged. A bare <string> reads but is no file without its <plist>, and
// a forbidden character counts in a key as it does in a string.
TEST(XmlFile, ACheckSaysWhetherTheTextMayBeSavedAsItIs)
{
    struct Case {
        const char *text;
        bool good;
        bool asFile;
    };
    const Case cases[] = {
        {"<plist><true/></plist>", true, true},
        {"<?xml version=\"1.0\"?>\n<!-- note -->\n<plist version=\"1.0\"><dict/></plist>\n", true, true},
        {"<string>bare</string>", true, false},
        {"<plist><string>&#1;</string></plist>", true, false},
        {"<plist><dict><key>&#xFFFF;</key><true/></dict></plist>", true, false},
        {"<plist><string>tab&#9;and&#13;</string></plist>", true, true},
        {"<plist>", false, false},
    };
    for (const Case &c : cases) {
        // Starting from 1 means an expected false has to be set by the call, also for the text
        // that does not read.
        KsBoolean asFile = 1;
        KsStringRef error = nullptr;
        const std::string_view text(c.text);
        const bool good = KsPropertyListCheckXMLFile(reinterpret_cast<const uint8_t *>(text.data()),
                                                     int32_t(text.size()), &asFile, &error) != 0;
        Owned errorRef(error);
        EXPECT_EQ(good, c.good) << c.text;
        EXPECT_EQ(asFile != 0, c.asFile) << c.text;
        // A message comes with an unreadable text alone; one that reads but may not be saved as it
        // is leaves `error` null.
        EXPECT_EQ(error == nullptr, c.good) << c.text;
    }
}

}  // namespace
