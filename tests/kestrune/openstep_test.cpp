// The old-style text form: read through the stream reader (which tells it
// from XML and JSON by its content) and written where the list fits it.
#include <gtest/gtest.h>

#include <set>

#include "support.h"

using namespace kstest;

namespace {

// A row holds a text and the value it must give. The name becomes the last part of the test's
// name, so it must be unique, and GivesTheValue also looks it up to decide the expected format. A
// text would end at a zero byte, since the view is made from a plain literal.
struct Case {
    const char *name;
    std::string_view text;
    const char *xml;  // the root value's XML lines
};

// In Octal an escape takes at most three digits: \101 is A, \62 is 2, and \0102 is character 8
// followed by a plain 2. UnicodeShort ends its escape at the x, so \U41x is Ax. In Data the spaces
// and the line break are skipped, and the bytes 0f bd 77 77 00 become D713dwA= in base64.
const Case kReads[] = {
    {"UnquotedString", "abc_$+/:.-09", "<string>abc_$+/:.-09</string>\n"},
    {"QuotedString", "\"a b\"", "<string>a b</string>\n"},
    {"SingleQuotes", "'say \"hi\"'", "<string>say \"hi\"</string>\n"},
    {"EmptyString", "\"\"", "<string></string>\n"},
    {"Newline", "\"a\\nb\"", "<string>a\nb</string>\n"},
    {"Tab", "\"a\\tb\"", "<string>a\tb</string>\n"},
    {"QuoteAndBackslash", "\"\\\"\\\\\"", "<string>\"\\</string>\n"},
    {"OtherCharacterStandsForItself", "\"\\q\"", "<string>q</string>\n"},
    {"Octal", "\"\\101\\62\\0102\"", "<string>A2&#8;2</string>\n"},
    {"OctalControl", "\"\\001\"", "<string>&#1;</string>\n"},
    {"UnicodeBmp", "\"\\U00e9\\U4e2d\"", "<string>\xC3\xA9\xE4\xB8\xAD</string>\n"},
    {"UnicodeShort", "\"\\U41x\"", "<string>Ax</string>\n"},
    {"SurrogatePair", "\"\\Ud83d\\Ude00\"", "<string>\xF0\x9F\x98\x80</string>\n"},
    {"Utf8AsItIs", "\"\xE4\xB8\xAD\"", "<string>\xE4\xB8\xAD</string>\n"},
    {"Data", "<0fbd 7777\n 00>", "<data>\nD713dwA=\n</data>\n"},
    {"EmptyData", "<>", "<data>\n</data>\n"},
    {"Array", "( a, \"b c\", <01> )",
     "<array>\n\t<string>a</string>\n\t<string>b c</string>\n\t<data>\n\tAQ==\n\t</data>\n</array>\n"},
    {"ArrayTrailingComma", "(a,b,)", "<array>\n\t<string>a</string>\n\t<string>b</string>\n</array>\n"},
    {"EmptyArray", "()", "<array/>\n"},
    {"EmptyDict", "{}", "<dict/>\n"},
    {"DictKeepsOrder", "{ z = 1; a = \"2\"; m = (); }",
     "<dict>\n\t<key>z</key>\n\t<string>1</string>\n\t<key>a</key>\n\t<string>2</string>\n"
     "\t<key>m</key>\n\t<array/>\n</dict>\n"},
    {"Nested", "{ a = { b = ( c, { d = e; } ); }; }",
     "<dict>\n\t<key>a</key>\n\t<dict>\n\t\t<key>b</key>\n\t\t<array>\n\t\t\t<string>c</string>\n"
     "\t\t\t<dict>\n\t\t\t\t<key>d</key>\n\t\t\t\t<string>e</string>\n\t\t\t</dict>\n\t\t</array>\n"
     "\t</dict>\n</dict>\n"},
    {"Comments", "// head\n{ /* a */ a /* b */ = // c\n b; /**/ }\n// tail",
     "<dict>\n\t<key>a</key>\n\t<string>b</string>\n</dict>\n"},
    {"SlashInsideUnquoted", "a/b//c", "<string>a/b//c</string>\n"},
    {"BareEntries", "a = b;\n\"c\" = (d);\n",
     "<dict>\n\t<key>a</key>\n\t<string>b</string>\n\t<key>c</key>\n\t<array>\n"
     "\t\t<string>d</string>\n\t</array>\n</dict>\n"},
    {"ByteOrderMark", "\xEF\xBB\xBF(x)", "<array>\n\t<string>x</string>\n</array>\n"},
    {"UidKeyIsOnlyAString", "{ CF$UID = 5; }", "<dict>\n\t<key>CF$UID</key>\n\t<string>5</string>\n</dict>\n"},
};

class OpenStepReads : public testing::TestWithParam<Case> {};

// Compares the value as XML, which shows types and order as well as content: the 1 in
// DictKeepsOrder must come back as a string, not as an integer.
TEST_P(OpenStepReads, GivesTheValue)
{
    const Case &c = GetParam();
    Parsed p = readBytes(c.text);
    ASSERT_TRUE(p.list) << p.error;
    // A text that reads as JSON too is JSON, with the same value.
    static const std::set<std::string> alsoJson = {"QuotedString", "EmptyString", "Newline", "Tab",
                                                   "QuoteAndBackslash", "Utf8AsItIs", "EmptyDict"};
    // JSON wins where both forms fit: {} is reported as JSON, while () is not JSON and stays
    // old-style. \q is no JSON escape either, so OtherCharacterStandsForItself is not in the set.
    // The lookup goes by row name, so renaming a row means renaming it there too.
    EXPECT_EQ(p.format, alsoJson.count(c.name) != 0 ? KS_FORMAT_JSON : KS_FORMAT_OPENSTEP);
    EXPECT_EQ(xmlOf(p.list.get()), document(c.xml));
}

INSTANTIATE_TEST_SUITE_P(OpenStep, OpenStepReads, testing::ValuesIn(kReads),
                         [](const auto &info) { return std::string(info.param.name); });

struct Bad {
    const char *name;
    std::string_view text;
    const char *message;  // part of the error, with its position
};

// Positions count from 1. In TwoValues 'it' fills columns 1 to 4, so the next quote, at column 5,
// is the text after the end. UnclosedDict is eight characters long and its end is column 9. A tab
// counts as one column, which puts the b of MissingEquals at column 4. In ColumnsCountCharacters
// the x is the tenth byte but the sixth character.
const Bad kErrors[] = {
    {"TwoValues", "'it''s'", "line 1, column 5: text after the end"},
    {"UnclosedString", "(\n  \"abc", "line 2, column 3: the string is not closed"},
    {"UnclosedDict", "{ a = b;", "line 1, column 9: unexpected end of the text: the dictionary is not closed"},
    {"MissingSemicolon", "{ a = b }", "line 1, column 9: expected ';' after the value, found '}'"},
    {"MissingEquals", "{\n\ta b; }", "line 2, column 4: expected '=' after the key, found 'b'"},
    {"ArraySeparator", "( a b )", "line 1, column 5: expected ',' or ')' in the array, found 'b'"},
    {"KeyNotAString", "{ (a) = b; }", "line 1, column 3: expected a key (a string), found '('"},
    {"OddHex", "<abc>", "line 1, column 5: data with an odd number of hex digits"},
    {"BadHex", "( <0g> )", "line 1, column 5: expected a hex digit or '>' in data, found 'g'"},
    {"UnclosedComment", "( a /* b", "line 1, column 5: the comment is not closed"},
    {"HighOctal", "\"\\200\"", "line 1, column 2: octal escape above \\177"},
    {"LoneLowSurrogate", "\"\\Udc00\"", "line 1, column 2: \\U escape of a lone low surrogate"},
    {"HighSurrogateAlone", "\"\\Ud800x\"", "line 1, column 8: \\U escape of a high surrogate without"},
    {"EmptyEscapeU", "\"\\Ux\"", "line 1, column 2: \\U without hex digits"},
    {"DuplicateKey", "{ a = b;\n a = c; }", "line 2, column 2: duplicate key \"a\""},
    {"Nothing", "  // only a comment\n", "line 2, column 1: the text contains no property list"},
    {"BadCharacter", "( a, ; )", "line 1, column 6: expected a value, found ';'"},
    {"InvalidUtf8", "( a, \"\xFF\" )", "line 1, column 7: invalid UTF-8"},
    {"ColumnsCountCharacters", "\"\xE4\xB8\xAD\xE4\xB8\xAD\" x", "line 1, column 6: text after the end"},
};

class OpenStepErrors : public testing::TestWithParam<Bad> {};

TEST_P(OpenStepErrors, NameTheLineAndColumn)
{
    Parsed p = readBytes(GetParam().text);
    EXPECT_FALSE(p.list);
    // The prefix shows that the message comes from the old-style reader and not from the XML or
    // JSON one.
    EXPECT_NE(p.error.find("Old-style text error at "), std::string::npos) << p.error;
    EXPECT_NE(p.error.find(GetParam().message), std::string::npos) << p.error;
}

INSTANTIATE_TEST_SUITE_P(OpenStep, OpenStepErrors, testing::ValuesIn(kErrors),
                         [](const auto &info) { return std::string(info.param.name); });

// Tries both sides of the limit with nested arrays: KS_MAX_DEPTH of them must be read, one more
// refused. The message is compared with the number 512, so a change of the constant has to reach
// this text too.
TEST(OpenStep, NestingDeeperThanTheLimitIsRefused)
{
    std::string ok(KS_MAX_DEPTH, '(');
    ok += std::string(KS_MAX_DEPTH, ')');
    EXPECT_TRUE(readBytes(ok).list);
    std::string deep(KS_MAX_DEPTH + 1, '(');
    deep += std::string(KS_MAX_DEPTH + 1, ')');
    Parsed p = readBytes(deep);
    EXPECT_FALSE(p.list);
    EXPECT_NE(p.error.find("nesting deeper than 512 levels"), std::string::npos) << p.error;
}

TEST(OpenStep, SmallTextWhoseXmlWouldBeHugeIsRefused)
{
    // 511 levels deep, then a wide array of one-byte strings: each costs
    // two bytes here and more than 500 tabs of indentation in XML.
    std::string text(KS_MAX_DEPTH - 1, '(');
    // This bracket opens the wide array and brings the depth to exactly KS_MAX_DEPTH, so the
    // nesting check is not what refuses the text. The input is about 400,000 bytes, while 200,000
    // strings with 512 tabs each would take over 100 million bytes of XML.
    text += '(';
    for (int k = 0; k < 200000; ++k)
        text += "a,";
    text += ')';
    text += std::string(KS_MAX_DEPTH - 1, ')');
    Parsed p = readBytes(text);
    EXPECT_FALSE(p.list);
    EXPECT_NE(p.error.find("far larger than the input"), std::string::npos) << p.error;
}

// parseXml uses KsPropertyListCreateFromXMLData, which must not try the other forms: a text that
// the stream reader takes as an array is an XML error here.
TEST(OpenStep, TheXmlReaderOfTheEighteenStaysXml)
{
    Parsed p = parseXml("( a )");
    EXPECT_FALSE(p.list);
    EXPECT_NE(p.error.find("XML error"), std::string::npos) << p.error;
}

// --- writing ----------------------------------------------------------------

std::string openStepOf(KsPropertyListRef list, int32_t *result = nullptr)
{
    TempDir dir;
    int32_t n = writeFile(list, dir.file("out.txt"), KS_FORMAT_OPENSTEP);
    if (result != nullptr)
        *result = n;
    // A failed write gives an empty string. The file is read before dir goes out of scope and
    // takes it away.
    return n < 0 ? std::string() : slurp(dir.file("out.txt"));
}

TEST(OpenStep, WritesTheFormWithTabsAndQuotesOnlyWhereNeeded)
{
    Parsed p = parseXml(document("<dict>\n\t<key>name</key>\n\t<string>a.b/c</string>\n"
                                 "\t<key>two words</key>\n\t<array>\n\t\t<string></string>\n"
                                 "\t\t<string>say \"hi\"\\\n\t&#1;//</string>\n\t\t<data>AAECAwQ=</data>\n"
                                 "\t\t<dict/>\n\t\t<array/>\n\t</array>\n</dict>\n"));
    ASSERT_TRUE(p.list) << p.error;
    // The key with a space, the empty string and the string with quotes and control characters
    // need quotes; a.b/c does not. AAECAwQ= is the bytes 00 to 04, written in hex with a space
    // after four bytes. Each dictionary entry ends in a semicolon, but the last array item has no
    // comma.
    EXPECT_EQ(openStepOf(p.list.get()),
              "{\n\tname = a.b/c;\n\t\"two words\" = (\n\t\t\"\",\n\t\t\"say \\\"hi\\\"\\\\\\n\\t\\001//\",\n"
              "\t\t<00010203 04>,\n\t\t{},\n\t\t()\n\t);\n}\n");
}

TEST(OpenStep, RoundTripsXmlThroughTheFormForListsThatFit)
{
    // Without quotes some of these strings would be read as a comment or an open quote. The one
    // that looks like a number must stay a string, and the zero byte and the carriage return must
    // survive the trip.
    std::vector<std::string> texts = {
        document("<dict>\n\t<key>z</key>\n\t<string>last first</string>\n\t<key>a</key>\n\t<array>\n"
                 "\t\t<string>\xF0\x9F\x98\x80 \xE4\xB8\xAD &#0;&#127;&#13;</string>\n"
                 "\t\t<string>/* not a comment */</string>\n\t\t<string>//</string>\n"
                 "\t\t<string>'</string>\n\t\t<string>-1.5e3</string>\n\t</array>\n"
                 "\t<key>~/key</key>\n\t<data>\n\t//79/A==\n\t</data>\n</dict>\n"),
        document("<string>$</string>\n"),
        document("<array/>\n"),
    };
    for (const std::string &f : fixtureFiles()) {
        Parsed p = readFile(f);
        if (p.list && KsPropertyListIsValid(p.list.get(), KS_FORMAT_OPENSTEP))
            texts.push_back(xmlOf(p.list.get()));
    }
    for (const std::string &typed : texts) {
        Parsed p = parseXml(typed);
        ASSERT_TRUE(p.list) << p.error;
        // The baseline is the XML written from the parsed list, because the typed text may differ
        // from the writer's layout and character references.
        const std::string xml = xmlOf(p.list.get());
        ASSERT_TRUE(KsPropertyListIsValid(p.list.get(), KS_FORMAT_OPENSTEP));
        std::string text = openStepOf(p.list.get());
        Parsed back = readBytes(text);
        ASSERT_TRUE(back.list) << back.error << "\n" << text;
        // A list whose written form is also JSON, such as {} or a lone quoted string, would be
        // reported as JSON and fail here, so texts must not hold one.
        EXPECT_EQ(back.format, KS_FORMAT_OPENSTEP);
        EXPECT_EQ(xmlOf(back.list.get()), xml) << text;
    }
}

// The path in a message leads from the root through keys and array positions. A slash in a key
// becomes ~1 and a tilde ~0, so a/b~ gives /a~1b~0, and the boolean after x is item 1. The real
// number behind it is not named, because only the first misfit is.
TEST(OpenStep, AListThatDoesNotFitNamesTheFirstValueAndLeavesTheFileAlone)
{
    struct Unfit {
        const char *body;
        const char *message;
    } cases[] = {
        {"<integer>1</integer>\n", "cannot hold the integer at the root."},
        {"<dict>\n\t<key>a/b~</key>\n\t<array>\n\t\t<string>x</string>\n\t\t<true/>\n\t\t<real>1</real>\n"
         "\t</array>\n</dict>\n",
         "cannot hold the boolean at /a~1b~0/1."},
        {"<array>\n\t<date>2001-01-01T00:00:00Z</date>\n</array>\n", "cannot hold the date at /0."},
        {"<dict>\n\t<key>k</key>\n\t<dict>\n\t\t<key>CF$UID</key>\n\t\t<integer>3</integer>\n\t</dict>\n</dict>\n",
         "cannot hold the UID at /k."},
        {"<array>\n\t<real>0.5</real>\n</array>\n", "cannot hold the real number at /0."},
    };
    for (const Unfit &c : cases) {
        Parsed p = parseXml(document(c.body));
        ASSERT_TRUE(p.list) << p.error;
        EXPECT_FALSE(KsPropertyListIsValid(p.list.get(), KS_FORMAT_OPENSTEP));
        TempDir dir;
        const std::string path = dir.file("keep.txt");
        spit(path, "old bytes");
        Owned stream(KsWriteStreamCreateWithFile(nullptr, makeUrl(path).get()));
        ASSERT_TRUE(KsWriteStreamOpen(stream.get()));
        KsStringRef error = nullptr;
        EXPECT_LT(KsPropertyListWriteToStream(p.list.get(), stream.get(), KS_FORMAT_OPENSTEP, &error), 0);
        KsWriteStreamClose(stream.get());
        // Takes over the error so that it is released at the end of the round; the raw pointer
        // stays usable until then.
        Owned owned(error);
        EXPECT_EQ(textOf(error), std::string("The old-style text form ") + c.message);
        EXPECT_EQ(slurp(path), "old bytes");
        EXPECT_EQ(dir.entries(), std::vector<std::string>{"keep.txt"});
    }
}

}  // namespace
