// JSON: read through the stream reader, written for lists JSON can hold,
// and checked both ways against python3's json module.
#include <gtest/gtest.h>

#include <sstream>

#include "support.h"

using namespace kstest;

namespace {

// Built from KESTRUNE_FIXTURES plus "/..", so both scripts are looked for beside the fixtures
// folder, not in it.
const std::string kPeer = std::string(KESTRUNE_FIXTURES) + "/../json_peer.py";
const std::string kPlistPeer = std::string(KESTRUNE_FIXTURES) + "/../plistlib_peer.py";

// The name becomes the last part of a test's name, so it must be unique within its table and hold
// no spaces or punctuation. The text may stay a view because the entries point at string literals,
// which live as long as the program.
struct Case {
    const char *name;
    std::string_view text;
    const char *xml;  // the root value's XML lines
};

const Case kReads[] = {
    {"Object", "{\"b\": 1, \"a\": [true, false]}",
     "<dict>\n\t<key>b</key>\n\t<integer>1</integer>\n\t<key>a</key>\n\t<array>\n\t\t<true/>\n"
     "\t\t<false/>\n\t</array>\n</dict>\n"},
    {"EmptyObjectAfterKey", "{\"a\":{}}", "<dict>\n\t<key>a</key>\n\t<dict/>\n</dict>\n"},
    {"EmptyArray", " [ ] ", "<array/>\n"},
    {"Integers", "[0, -1, 9223372036854775807, 18446744073709551615, -9223372036854775808]",
     "<array>\n\t<integer>0</integer>\n\t<integer>-1</integer>\n\t<integer>9223372036854775807</integer>\n"
     "\t<integer>18446744073709551615</integer>\n\t<integer>-9223372036854775808</integer>\n</array>\n"},
    {"Reals", "[1.5, -0.0, 1e3, 2E-2, 1e-400]",
     "<array>\n\t<real>1.5</real>\n\t<real>-0</real>\n\t<real>1000</real>\n\t<real>0.02</real>\n"
     "\t<real>0</real>\n</array>\n"},
    {"Escapes", "[\"\\\"\\\\\\/\\b\\f\\n\\r\\t\\u00e9\\ud83d\\ude00\\u0000\"]",
     "<array>\n\t<string>\"\\/&#8;&#12;\n&#13;\t\xC3\xA9\xF0\x9F\x98\x80&#0;</string>\n</array>\n"},
    {"Uid", "[{\"CF$UID\": 7}]", "<array>\n\t<dict>\n\t\t<key>CF$UID</key>\n\t\t<integer>7</integer>\n\t</dict>\n</array>\n"},
    // Only an object whose one key is CF$UID is a UID; with other keys
    // beside it, every key is the user's.
    {"UidKeyAmongOthers", "{\"CF$UID\": 1, \"name\": \"kept?\"}",
     "<dict>\n\t<key>CF$UID</key>\n\t<integer>1</integer>\n\t<key>name</key>\n\t<string>kept?</string>\n</dict>\n"},
};

class JsonReads : public testing::TestWithParam<Case> {};

// The reader is not told the format; it has to recognise JSON from the bytes. The value is then
// compared as XML text, so key order and the difference between integer and real count as well as
// the values.
TEST_P(JsonReads, GivesTheValue)
{
    Parsed p = readBytes(GetParam().text);
    ASSERT_TRUE(p.list) << p.error;
    EXPECT_EQ(p.format, KS_FORMAT_JSON);
    EXPECT_EQ(xmlOf(p.list.get()), document(GetParam().xml));
}

// The lambda puts the entry's own name in place of an index, so a failure shows as
// Json/JsonReads.GivesTheValue/Escapes.
INSTANTIATE_TEST_SUITE_P(Json, JsonReads, testing::ValuesIn(kReads),
                         [](const auto &info) { return std::string(info.param.name); });

// The message is a fragment that must occur in the error, not the whole of it.
struct Bad {
    const char *name;
    std::string_view text;
    const char *message;
};

// Lines and columns count from 1. In "[1, null]" the n is the fifth character, hence column 5.
// Text that ends too soon is reported one past its last character: "{\"a\": [1" has 8, hence
// column 9. A duplicate key is reported where it stands the second time. HugeInteger is one more
// than 18446744073709551615, the largest integer kReads accepts.
const Bad kErrors[] = {
    {"Null", "[1, null]", "line 1, column 5: null has no property-list form"},
    {"TrailingComma", "[1,\n]", "line 2, column 1: expected a value, found ']'"},
    {"LeadingZero", "[01]", "line 1, column 2: a number with a leading zero"},
    {"HugeInteger", "[18446744073709551616]", "line 1, column 2: integer outside the 64-bit range"},
    {"HugeReal", "[1e400]", "line 1, column 2: number beyond the range of a double"},
    {"ControlInString", "[\"a\tb\"]", "line 1, column 4: a control character inside a string"},
    {"LoneSurrogate", "[\"\\udc00\"]", "line 1, column 3: \\u escape of a lone low surrogate"},
    {"BadEscape", "[\"\\x\"]", "line 1, column 3: unknown escape \\x"},
    {"DuplicateKey", "{\"a\": 1,\n \"a\": 2}", "line 2, column 2: duplicate key \"a\""},
    {"MissingColon", "[{\"a\" 1}]", "line 1, column 7: expected ':' after the key, found '1'"},
    {"Unclosed", "{\"a\": [1", "line 1, column 9: unexpected end of the text: expected ',' or ']'"},
    {"TextAfter", "[1] [2]", "line 1, column 5: text after the end of the JSON value"},
    {"Comment", "[1 // no\n]", "line 1, column 4: expected ',' or ']' in the array, found '/'"},
};

class JsonErrors : public testing::TestWithParam<Bad> {};

// A refused text must give no list at all, even where part of it was well formed, as in TextAfter.
TEST_P(JsonErrors, NameTheLineAndColumn)
{
    Parsed p = readBytes(GetParam().text);
    EXPECT_FALSE(p.list);
    EXPECT_NE(p.error.find("JSON error at "), std::string::npos) << p.error;
    EXPECT_NE(p.error.find(GetParam().message), std::string::npos) << p.error;
}

INSTANTIATE_TEST_SUITE_P(Json, JsonErrors, testing::ValuesIn(kErrors),
                         [](const auto &info) { return std::string(info.param.name); });

// What is a UID shows in the binary form, where a UID is an object of its
// own and a dictionary is not: read from JSON, an object is one exactly
// when the same XML dictionary would be.
TEST(Json, AnObjectIsAUidExactlyWhenTheSameXmlDictionaryIs)
{
    // The rows mark the edges of the rule: zero counts, and so does 4294967296, which needs more
    // than 32 bits; a negative number, a string and a real do not, even when the real is whole.
    const struct {
        const char *json;
        const char *xml;
        bool uid;
    } cases[] = {
        {"{\"CF$UID\": 0}", "<dict><key>CF$UID</key><integer>0</integer></dict>", true},
        {"{\"CF$UID\": 4294967296}", "<dict><key>CF$UID</key><integer>4294967296</integer></dict>", true},
        {"{\"CF$UID\": -1}", "<dict><key>CF$UID</key><integer>-1</integer></dict>", false},
        {"{\"CF$UID\": \"1\"}", "<dict><key>CF$UID</key><string>1</string></dict>", false},
        {"{\"CF$UID\": 1.0}", "<dict><key>CF$UID</key><real>1</real></dict>", false},
        {"{\"CF$UID\": 1, \"name\": \"kept?\"}",
         "<dict><key>CF$UID</key><integer>1</integer><key>name</key><string>kept?</string></dict>", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.json);
        Parsed json = readBytes(c.json);
        ASSERT_TRUE(json.list) << json.error;
        Parsed xml = parseXml(std::string("<plist>") + c.xml + "</plist>");
        ASSERT_TRUE(xml.list) << xml.error;
        // XML text could not settle this, since a UID is written there as a dictionary with the
        // key CF$UID, just like an ordinary one.
        const std::string binary = binaryOf(json.list.get());
        // Equal bytes show that the two readers agree, but they could agree on the wrong answer,
        // so the kind of the object is checked as well.
        EXPECT_EQ(binary, binaryOf(xml.list.get()));
        // The top object comes first, after the eight-byte header.
        ASSERT_GT(binary.size(), 8u);
        // The high half of an object's first byte is its kind: 0x80 >> 4 is 8, a UID, and 0xD1 >>
        // 4 is 0xD, a dictionary. Without the cast a signed char of 0x80 would be -128, and the
        // shift would give -8.
        EXPECT_EQ((static_cast<unsigned char>(binary[8]) >> 4) == 0x8, c.uid);
    }
}

TEST(Json, NestingDeeperThanTheLimitIsRefused)
{
    // The brackets balance, so depth is the one thing to object to. The message expected below
    // spells out 512, so it does not follow KS_MAX_DEPTH if that changes.
    std::string deep = std::string(KS_MAX_DEPTH + 1, '[') + std::string(KS_MAX_DEPTH + 1, ']');
    Parsed p = readBytes(deep);
    EXPECT_FALSE(p.list);
    EXPECT_NE(p.error.find("nesting deeper than 512 levels"), std::string::npos) << p.error;
}

// Writes the list through a file stream and returns the file's text, or an empty string when the
// write fails. If error is given it is overwritten on every call, with an empty string when there
// is no message, so callers can reuse one variable.
std::string jsonOf(KsPropertyListRef list, int32_t format, std::string *error = nullptr)
{
    TempDir dir;
    const std::string path = dir.file("out.json");
    Owned stream(KsWriteStreamCreateWithFile(nullptr, makeUrl(path).get()));
    // EXPECT and not ASSERT, because a failed ASSERT returns without a value and this function
    // must return a string.
    EXPECT_TRUE(KsWriteStreamOpen(stream.get()));
    KsStringRef message = nullptr;
    int32_t n = KsPropertyListWriteToStream(list, stream.get(), format, &message);
    // Closed before slurp reads the file, so that the stream has finished with it. The folder
    // lasts until the function returns, after the text has been read.
    KsWriteStreamClose(stream.get());
    Owned owned(message);
    if (error != nullptr)
        *error = message != nullptr ? textOf(message) : std::string();
    return n < 0 ? std::string() : slurp(path);
}

TEST(Json, WritesIndentedTextInKeyOrder)
{
    Parsed p = parseXml(document("<dict>\n\t<key>z</key>\n\t<array>\n\t\t<integer>-3</integer>\n"
                                 "\t\t<real>2</real>\n\t\t<real>0.1</real>\n\t\t<true/>\n\t\t<string>\"\\&#1;\n</string>\n"
                                 "\t\t<dict/>\n\t</array>\n\t<key>a</key>\n\t<dict>\n\t\t<key>CF$UID</key>\n"
                                 "\t\t<integer>4</integer>\n\t</dict>\n</dict>\n"));
    ASSERT_TRUE(p.list) << p.error;
    // Key z stays ahead of a, so keys are not sorted. The real 2 gains a point, as a plain 2 would
    // read back as an integer. A UID stays on one line, while a dictionary with entries is spread
    // over several.
    EXPECT_EQ(jsonOf(p.list.get(), KS_FORMAT_JSON),
              "{\n  \"z\": [\n    -3,\n    2.0,\n    0.1,\n    true,\n    \"\\\"\\\\\\u0001\\n\",\n    {}\n  ],\n"
              "  \"a\": {\"CF$UID\": 4}\n}\n");
}

// The same list is valid in one JSON format and not in the other. Written as strings, the date
// keeps its XML spelling and the data its base64, AAEC for the bytes 0, 1, 2.
TEST(Json, DatesAndDataAreRefusedUnlessWrittenAsStrings)
{
    Parsed p = parseXml(document("<array>\n\t<string>x</string>\n\t<date>2024-02-29T12:34:56Z</date>\n"
                                 "\t<data>AAEC</data>\n</array>\n"));
    ASSERT_TRUE(p.list) << p.error;
    EXPECT_FALSE(KsPropertyListIsValid(p.list.get(), KS_FORMAT_JSON));
    EXPECT_TRUE(KsPropertyListIsValid(p.list.get(), KS_FORMAT_JSON_ENCODED));
    std::string error;
    EXPECT_EQ(jsonOf(p.list.get(), KS_FORMAT_JSON, &error), "");
    // The path counts from 0, so /1 is the second element. The write reports the first value it
    // cannot hold; the data at /2 goes unmentioned.
    EXPECT_EQ(error, "JSON cannot hold the date at /1 (unless dates and data are written as strings).");
    EXPECT_EQ(jsonOf(p.list.get(), KS_FORMAT_JSON_ENCODED),
              "[\n  \"x\",\n  \"2024-02-29T12:34:56Z\",\n  \"AAEC\"\n]\n");

    // Writing dates and data as strings does not help here: NaN is refused in the encoded format
    // too. In a dictionary the path names the key.
    Parsed nan = parseXml(document("<dict>\n\t<key>k</key>\n\t<real>nan</real>\n</dict>\n"));
    ASSERT_TRUE(nan.list) << nan.error;
    EXPECT_EQ(jsonOf(nan.list.get(), KS_FORMAT_JSON_ENCODED, &error), "");
    EXPECT_EQ(error, "JSON cannot hold the real number NaN at /k.");
}

// A final newline adds no empty entry: "a\nb\n" gives two lines. The count of lines can therefore
// be compared with the count of files.
std::vector<std::string> lines(const std::string &text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// Lists JSON can hold, with what trips writers up: escapes, characters
// beyond the BMP, the ends of the integer range, reals near the ends of
// theirs, key order, UIDs; in the runtime's own XML text. Control
// characters only with controls true: plistlib refuses them in XML.
std::vector<std::string> jsonFriendlyLists(bool controls)
{
    std::vector<std::string> lists = {
        document(std::string("<dict>\n\t<key>z\xE4\xB8\xAD</key>\n\t<array>\n"
                 "\t\t<string>\xF0\x9F\x98\x80 ") + (controls ? "&#0;&#31;&#127;&#13;&#8;&#12;" : "") +
                 "\"\\/\t\n\xE2\x80\xA8</string>\n"
                 "\t\t<integer>-9223372036854775808</integer>\n\t\t<integer>18446744073709551615</integer>\n"
                 "\t\t<real>-0.0</real>\n\t\t<real>1e+300</real>\n\t\t<real>5e-324</real>\n"
                 "\t\t<real>0.1</real>\n\t\t<real>123456789012345678</real>\n\t\t<true/>\n\t\t<false/>\n"
                 "\t\t<array/>\n\t\t<dict/>\n\t</array>\n\t<key>a</key>\n\t<dict>\n\t\t<key>CF$UID</key>\n"
                 "\t\t<integer>12</integer>\n\t</dict>\n\t<key></key>\n\t<string></string>\n</dict>\n"),
        document("<array>\n\t<integer>0</integer>\n</array>\n"),
    };
    // Fixtures that cannot be read, or that hold something JSON cannot, are passed over, so a new
    // fixture joins these tests by itself when it fits.
    for (const std::string &f : fixtureFiles()) {
        Parsed p = readFile(f);
        if (p.list && KsPropertyListIsValid(p.list.get(), KS_FORMAT_JSON))
            lists.push_back(xmlOf(p.list.get()));
    }
    // One pass through the reader and writer turns spellings typed by hand into the writer's own,
    // -0.0 into -0 for instance. RoundTripsItsOwnTextExactly compares text and would fail without
    // it.
    for (std::string &xml : lists)
        xml = xmlOf(parseXml(xml).list.get());
    return lists;
}

// The same list goes to plistlib as XML and to the json module as our JSON. Both file lists are
// filled in the same order, so line k of one output belongs with line k of the other.
TEST(JsonPeer, PythonReadsOurJsonAsTheValuesPlistlibReadsFromTheXml)
{
    TempDir dir;
    std::vector<std::string> xmlFiles, jsonFiles;
    std::vector<std::string> lists = jsonFriendlyLists(false);
    for (size_t k = 0; k < lists.size(); ++k) {
        Parsed p = parseXml(lists[k]);
        ASSERT_TRUE(p.list) << p.error;
        xmlFiles.push_back(dir.file(std::to_string(k) + ".plist"));
        jsonFiles.push_back(dir.file(std::to_string(k) + ".json"));
        spit(xmlFiles.back(), lists[k]);
        spit(jsonFiles.back(), jsonOf(p.list.get(), KS_FORMAT_JSON));
    }
    std::vector<std::string> a = {KESTRUNE_PYTHON, kPlistPeer, "canon", "--as-xml"};
    a.insert(a.end(), xmlFiles.begin(), xmlFiles.end());
    std::vector<std::string> b = {KESTRUNE_PYTHON, kPeer, "canon"};
    b.insert(b.end(), jsonFiles.begin(), jsonFiles.end());
    std::string fromXml, fromJson;
    ASSERT_EQ(run(a, &fromXml), 0);
    ASSERT_EQ(run(b, &fromJson), 0);
    EXPECT_EQ(lines(fromJson), lines(fromXml));
    // Two empty outputs would also be equal; the count makes sure that every list was really
    // compared.
    EXPECT_EQ(lines(fromJson).size(), lists.size());
}

// The way back: Python turns the XML into JSON, we read that and save it as XML, and plistlib
// compares it with the XML Python started from.
TEST(JsonPeer, WeReadPythonsJsonAsTheValuesItWrote)
{
    TempDir dir;
    std::vector<std::string> lists = jsonFriendlyLists(false);
    std::vector<std::string> originals, ours;
    for (size_t k = 0; k < lists.size(); ++k) {
        const std::string in = dir.file(std::to_string(k) + ".plist");
        const std::string theirs = dir.file(std::to_string(k) + ".json");
        spit(in, lists[k]);
        ASSERT_EQ(run({KESTRUNE_PYTHON, kPeer, "write", in, theirs}, nullptr), 0) << lists[k];
        Parsed p = readFile(theirs);
        ASSERT_TRUE(p.list) << p.error << "\n" << slurp(theirs);
        EXPECT_EQ(p.format, KS_FORMAT_JSON);
        originals.push_back(in);
        // The name needs its own ending, since the input in the same folder is already called by
        // its number and .plist.
        ours.push_back(dir.file(std::to_string(k) + ".back.plist"));
        spit(ours.back(), xmlOf(p.list.get()));
    }
    // Both sides go through the same script with the same option, so a difference can come only
    // from the files.
    std::vector<std::string> a = {KESTRUNE_PYTHON, kPlistPeer, "canon", "--as-xml"};
    a.insert(a.end(), originals.begin(), originals.end());
    std::vector<std::string> b = {KESTRUNE_PYTHON, kPlistPeer, "canon", "--as-xml"};
    b.insert(b.end(), ours.begin(), ours.end());
    std::string want, got;
    ASSERT_EQ(run(a, &want), 0);
    ASSERT_EQ(run(b, &got), 0);
    EXPECT_EQ(lines(got), lines(want));
}

// No Python takes part here, so control characters can be included. Equal XML text at the end
// shows that key order, UIDs and whole-valued reals such as 1e+300 survive the trip through JSON.
TEST(Json, RoundTripsItsOwnTextExactly)
{
    for (const std::string &xml : jsonFriendlyLists(true)) {
        Parsed p = parseXml(xml);
        ASSERT_TRUE(p.list) << p.error;
        std::string text = jsonOf(p.list.get(), KS_FORMAT_JSON);
        Parsed back = readBytes(text);
        ASSERT_TRUE(back.list) << back.error << "\n" << text;
        EXPECT_EQ(xmlOf(back.list.get()), xml) << text;
    }
}

}  // namespace
