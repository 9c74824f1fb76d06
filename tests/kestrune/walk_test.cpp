// Walking a list node by node, and the place of each value in its XML text:
// what the walk shows is what plistlib reads, and each range holds exactly
// the element that the runtime read as that value.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "support.h"

using namespace kstest;

namespace {

// Checks what the runtime tells about a list node by node, and where it places each value in the
// XML text. For the walk, dump() turns a list into a JSON tree, and a Python script run as a
// separate program compares that with its own reading of the same file. For the places, a list
// read by parseWithRanges() is asked for byte offsets, and the text between them is compared with
// an expected element or read again and dumped. The text has to be passed in again with each such
// question, and the last test passes other bytes on purpose.
const std::string kPeer = std::string(KESTRUNE_FIXTURES) + "/../plistlib_peer.py";

// Takes a length because a string may hold U+0000, which is written as an escape like the other
// control characters. Bytes from 0x80 up are copied as they are, so the output is UTF-8 when the
// input is.
void appendJsonString(std::string &out, const char *p, int32_t n)
{
    out += '"';
    for (int32_t k = 0; k < n; ++k) {
        // Without the cast, the bytes of a UTF-8 sequence would be negative where char is signed
        // and would fall under the test for control characters.
        const auto c = static_cast<unsigned char>(p[k]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += char(c);
        }
    }
    out += '"';
}

// Seventeen significant digits tell any two different doubles apart, so 0.1 comes out as
// 0.10000000000000001. The quotes are there because JSON has no number for inf or nan, which this
// format prints as words.
std::string number(double d)
{
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", d);
    return std::string("\"") + buf + "\"";
}

// The walk of a node as the JSON tree that plistlib_peer.py walk-check reads.
std::string dump(KsNodeRef node)
{
    std::string out;
    int64_t i = 0;
    KsBoolean isUnsigned = 0;
    double d = 0;
    int32_t n = 0;
    switch (KsNodeGetType(node)) {
    case KS_TYPE_STRING: {
        const uint8_t *p = KsNodeGetBytes(node, &n);
        out = "[\"string\",";
        appendJsonString(out, reinterpret_cast<const char *>(p), n);
        return out + "]";
    }
    case KS_TYPE_DATA: {
        const uint8_t *p = KsNodeGetBytes(node, &n);
        out = "[\"data\",\"";
        for (int32_t k = 0; k < n; ++k) {
            char buf[3];
            std::snprintf(buf, sizeof buf, "%02x", p[k]);
            out += buf;
        }
        return out + "\"]";
    }
    case KS_TYPE_INTEGER:
    case KS_TYPE_UID: {
        EXPECT_TRUE(KsNodeGetInteger(node, &i, &isUnsigned));
        // An integer above the int64 range arrives as the same 64 bits with the flag set:
        // 18446744073709551615 is -1 in i until the cast.
        const std::string v = isUnsigned ? std::to_string(uint64_t(i)) : std::to_string(i);
        return std::string(KsNodeGetType(node) == KS_TYPE_UID ? "[\"uid\",\"" : "[\"int\",\"") + v + "\"]";
    }
    case KS_TYPE_REAL:
        EXPECT_TRUE(KsNodeGetDouble(node, &d));
        return "[\"real\"," + number(d) + "]";
    case KS_TYPE_DATE:
        EXPECT_TRUE(KsNodeGetDouble(node, &d));
        return "[\"date\"," + number(d) + "]";
    case KS_TYPE_BOOLEAN:
        return KsNodeGetBoolean(node) ? "[\"bool\",true]" : "[\"bool\",false]";
    case KS_TYPE_ARRAY:
        out = "[\"array\",[";
        for (int32_t k = 0; k < KsNodeGetCount(node); ++k)
            out += (k ? "," : "") + dump(KsNodeGetChild(node, k));
        return out + "]]";
    case KS_TYPE_DICTIONARY:
        // Written as [key, value] pairs rather than a JSON object, so that the order of the keys
        // and any repeated key stay visible to the script.
        out = "[\"dict\",[";
        for (int32_t k = 0; k < KsNodeGetCount(node); ++k) {
            const char *key = KsNodeGetKey(node, k, &n);
            out += k ? ",[" : "[";
            appendJsonString(out, key, n);
            out += "," + dump(KsNodeGetChild(node, k)) + "]";
        }
        return out + "]]";
    default:
        // A null node lands here too, as its type is -1. The failure is recorded but does not stop
        // the walk, and the returned null keeps the JSON well formed.
        ADD_FAILURE() << "unknown node type " << KsNodeGetType(node);
        return "null";
    }
}

// The data object is released on return, so the list handed back has to hold without it. The
// format field stays at -1, as no stream is involved.
Parsed parseWithRanges(std::string_view text)
{
    Parsed p;
    Owned data(KsDataCreate(nullptr, reinterpret_cast<const uint8_t *>(text.data()), int32_t(text.size())));
    KsStringRef error = nullptr;
    p.list.reset(KsPropertyListCreateFromXMLDataWithRanges(nullptr, data.get(), 0, &error));
    // The error string is the caller's to release, so its text is copied out first.
    if (error != nullptr) {
        p.error = textOf(error);
        KsRelease(error);
    }
    return p;
}

// Compares every file's walk with plistlib's reading of it.
void expectWalksMatchPlistlib(const std::vector<std::string> &files)
{
    // Has to last until the script has run, since the script reads the dumps from it. An ASSERT in
    // this helper returns only from the helper, not from the test that called it.
    TempDir dir;
    std::vector<std::string> argv = {KESTRUNE_PYTHON, kPeer, "walk-check"};
    for (size_t k = 0; k < files.size(); ++k) {
        Parsed p = readFile(files[k]);
        ASSERT_TRUE(p.list) << files[k] << ": " << p.error;
        const std::string out = dir.file(std::to_string(k) + ".json");
        spit(out, dump(KsPropertyListGetRoot(p.list.get())));
        // The script gets the files in pairs, list and then dump, and is expected to answer with
        // one line for each pair in the same order.
        argv.push_back(files[k]);
        argv.push_back(out);
    }
    std::string result;
    ASSERT_EQ(run(argv, &result), 0);
    std::istringstream lines(result);
    size_t k = 0, compared = 0;
    // k advances in the loop header so that skipped lines are counted too; files[k] then stays the
    // file that the line is about.
    for (std::string line; std::getline(lines, line); ++k) {
        // plistlib refuses some valid XML (entity declarations); those files
        // say nothing either way.
        if (line == "unreadable")
            continue;
        EXPECT_EQ(line, "ok") << files[k];
        ++compared;
    }
    EXPECT_EQ(k, files.size());
    // Keeps the test from passing on skipped lines alone: of the 80 files made from 40 lists, at
    // least 40 must have been compared.
    EXPECT_GE(compared, files.size() / 2);
}

// Has the script fill dir and returns the paths, two for each list: 0.xml, 0.bin, 1.xml and so on.
// The files go away with dir, so it must outlive the use of the paths. EXPECT is used because
// ASSERT works only in functions that return void.
std::vector<std::string> generatedLists(const TempDir &dir, int count)
{
    EXPECT_EQ(run({KESTRUNE_PYTHON, kPeer, "generate", "14", std::to_string(count), dir.path()}), 0);
    std::vector<std::string> files;
    for (int n = 0; n < count; ++n)
        for (const char *ext : {".xml", ".bin"})
            files.push_back(dir.file(std::to_string(n) + ext));
    return files;
}

TEST(Walk, ShowsWhatPlistlibReadsFromEveryFixture)
{
    // The word is looked for in the whole path, so a folder with it in its name leaves out its
    // files too.
    std::vector<std::string> files;
    for (const std::string &f : fixtureFiles())
        if (f.find("hostile") == std::string::npos)
            files.push_back(f);
    expectWalksMatchPlistlib(files);
}

TEST(Walk, ShowsWhatPlistlibReadsFromGeneratedLists)
{
    TempDir dir;
    expectWalksMatchPlistlib(generatedLists(dir, 40));
}

TEST(Walk, RefusesWhatItCannotAnswer)
{
    Parsed p = parseXml("<plist><dict><key>a</key><integer>1</integer></dict></plist>");
    KsNodeRef root = KsPropertyListGetRoot(p.list.get());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(KsNodeGetType(nullptr), -1);
    EXPECT_EQ(KsNodeGetCount(nullptr), 0);
    EXPECT_EQ(KsNodeGetChild(root, 1), nullptr);
    EXPECT_EQ(KsNodeGetChild(root, -1), nullptr);
    EXPECT_EQ(KsNodeGetKey(root, 1, nullptr), nullptr);
    // A leaf of this list, used below as a node without children, keys or bytes, and later as a
    // node that belongs to another list.
    KsNodeRef one = KsNodeGetChild(root, 0);
    EXPECT_EQ(KsNodeGetChild(one, 0), nullptr);
    EXPECT_EQ(KsNodeGetKey(one, 0, nullptr), nullptr);
    EXPECT_EQ(KsNodeGetBytes(one, nullptr), nullptr);
    double d = 0;
    EXPECT_FALSE(KsNodeGetDouble(one, &d));
    EXPECT_FALSE(KsNodeGetInteger(root, nullptr, nullptr));
    Owned s = makeString("not a list");
    EXPECT_EQ(KsPropertyListGetRoot(s.get()), nullptr);
    EXPECT_EQ(KsPropertyListGetRoot(nullptr), nullptr);

    // Without ranges, no node has a place; with them, a node of another
    // list has none either.
    int32_t start = -7, end = -7;
    const std::string small = "<plist><array/></plist>";
    const auto *bytes = reinterpret_cast<const uint8_t *>(small.data());
    const auto length = int32_t(small.size());
    EXPECT_FALSE(KsPropertyListGetRangeInText(p.list.get(), bytes, length, root, &start, &end));
    Parsed r = parseWithRanges(small);
    KsNodeRef top = KsPropertyListGetRoot(r.list.get());
    EXPECT_FALSE(KsPropertyListGetRangeInText(r.list.get(), bytes, length, one, &start, &end));
    EXPECT_FALSE(KsPropertyListGetKeyRangeInText(r.list.get(), bytes, length, top, 0, &start, &end));
    // The text is looked at only within the bytes given.
    EXPECT_FALSE(KsPropertyListGetRangeInText(r.list.get(), bytes, -1, top, &start, &end));
    EXPECT_FALSE(KsPropertyListGetRangeInText(r.list.get(), nullptr, length, top, &start, &end));
    // The element takes the bytes from 7 up to 15, so a length of 12 ends inside it.
    EXPECT_FALSE(KsPropertyListGetRangeInText(r.list.get(), bytes, 12, top, &start, &end));
    // Still the value it was given, an offset no text can have, so the refused calls wrote nothing
    // to start.
    EXPECT_EQ(start, -7);
    EXPECT_TRUE(KsPropertyListGetRangeInText(r.list.get(), bytes, length, top, &start, &end));
    EXPECT_EQ(start, 7);
    EXPECT_EQ(end, 15);
    EXPECT_TRUE(KsPropertyListGetRangeInText(r.list.get(), bytes, length, top, nullptr, nullptr));

    // The array is not closed, and the text has no line break, so the error can name no line but
    // the first.
    Parsed bad = parseWithRanges("<plist><array><true/></plist>");
    EXPECT_FALSE(bad.list);
    EXPECT_NE(bad.error.find("line 1"), std::string::npos) << bad.error;
}

TEST(Walk, AListReadWithRangesOutlivesItsData)
{
    // Keys and strings that need no decoding: a reader could point them into
    // the text. The caller's text is an editor's, released or changed right
    // after the reading; blocks of the same sizes, filled with other bytes,
    // take the place of the released ones.
    const std::string text = "<plist><dict><key>name</key><string>plain text</string><key>城市</key>"
                             "<array><string>北京</string><string>a&amp;b</string></array></dict></plist>";
    Parsed kept = parseXml(text);
    ASSERT_TRUE(kept.list) << kept.error;
    Parsed p = parseWithRanges(text);
    ASSERT_TRUE(p.list) << p.error;
    // Keeps the filler objects alive until the dumps are compared; releasing each at once could
    // let them all take the same block.
    std::vector<Owned> others;
    for (int k = 0; k < 4; ++k) {
        const std::string filler(text.size(), 'X');
        others.emplace_back(KsDataCreate(nullptr, reinterpret_cast<const uint8_t *>(filler.data()), int32_t(filler.size())));
    }
    EXPECT_EQ(dump(KsPropertyListGetRoot(p.list.get())), dump(KsPropertyListGetRoot(kept.list.get())));
}

// Offsets count bytes and end is exclusive. The words returned for a refused call are no element,
// so a missing range shows in a comparison instead of passing as empty text.
std::string rangeText(std::string_view text, KsPropertyListRef list, KsNodeRef node)
{
    int32_t start = 0, end = 0;
    if (!KsPropertyListGetRangeInText(list, reinterpret_cast<const uint8_t *>(text.data()), int32_t(text.size()), node,
                                      &start, &end))
        return "(no range)";
    return std::string(text.substr(size_t(start), size_t(end - start)));
}

TEST(Ranges, HoldExactlyTheElementOfEachValue)
{
    struct Case {
        const char *name;
        std::string text;
        // Child indices from the top value down; empty means the top value itself. In a dictionary
        // an index counts entries, so {0, 1} is the second item of the array under the first key.
        std::vector<int> path;
        std::string element;
        int keyIndex;       // of the last step's dictionary, -1 for none
        std::string key;    // its key element
    };
    // The elements are spelled as in the text, not as the writer would spell them. Offsets count
    // bytes of UTF-8: a Chinese character here takes three, and so does the byte order mark, which
    // shifts what follows it by three.
    const std::vector<Case> cases = {
        {"top value", "<?xml version=\"1.0\"?>\n<plist version=\"1.0\">\n<dict/>\n</plist>\n", {}, "<dict/>", -1, ""},
        {"bare top value", "  <array><true/></array>", {0}, "<true/>", -1, ""},
        {"nested", "<plist><dict><key>a</key><array><integer>1</integer><dict><key>b</key><string>x</string></dict>"
                   "</array></dict></plist>",
         {0, 1}, "<dict><key>b</key><string>x</string></dict>", -1, ""},
        {"nested leaf", "<plist><dict><key>a</key><array><integer>1</integer><dict><key>b</key><string>x</string>"
                        "</dict></array></dict></plist>",
         {0, 1, 0}, "<string>x</string>", 0, "<key>b</key>"},
        {"comments between and inside", "<plist><dict>\n  <!-- first -->\n  <key>k</key> <!-- c -->\n  "
                                        "<string>a<!-- in -->b</string>\n</dict></plist>",
         {0}, "<string>a<!-- in -->b</string>", 0, "<key>k</key>"},
        {"entities", "<plist><array><string>&lt;&amp;&#x4E2D;&#25991;</string><integer>2</integer></array></plist>",
         {1}, "<integer>2</integer>", -1, ""},
        {"CDATA", "<plist><array><string><![CDATA[</string>]]></string><false/></array></plist>",
         {0}, "<string><![CDATA[</string>]]></string>", -1, ""},
        {"Chinese keys", "<plist><dict><key>名字</key><string>张三</string><key>城市</key>"
                         "<string>北京</string></dict></plist>",
         {1}, "<string>北京</string>", 1, "<key>城市</key>"},
        {"byte order mark and attributes", "\xEF\xBB\xBF<plist><dict><key a='1'>k</key><data >AAEC</data ></dict></plist>",
         {0}, "<data >AAEC</data >", 0, "<key a='1'>k</key>"},
        {"UID dictionary", "<plist><array><dict><key>CF$UID</key><integer>3</integer></dict></array></plist>",
         {0}, "<dict><key>CF$UID</key><integer>3</integer></dict>", -1, ""},
        {"CR LF layout", "<plist>\r\n<array>\r\n\t<real>1.5</real>\r\n\t<date>2020-01-02T03:04:05Z</date>\r\n"
                         "</array>\r\n</plist>",
         {1}, "<date>2020-01-02T03:04:05Z</date>", -1, ""},
        // A string's own range, entities and all, and a key's: a key holds
        // entities, comments and CDATA as a string does.
        {"entities in the string itself", "<plist><array><string>中&lt;&#x1F600;&amp;</string><true/></array></plist>",
         {0}, "<string>中&lt;&#x1F600;&amp;</string>", -1, ""},
        {"entities and a comment in a key", "<plist><dict><key>a&amp;<!-- c -->b</key><integer>1</integer></dict></plist>",
         {0}, "<integer>1</integer>", 0, "<key>a&amp;<!-- c -->b</key>"},
        {"CDATA in a Chinese key", "<plist><dict><key>x</key><true/><key><![CDATA[<键>]]></key><false/></dict></plist>",
         {1}, "<false/>", 1, "<key><![CDATA[<键>]]></key>"},
        // A container's range holds the comments and instructions inside it.
        {"container holding comments", "<plist><dict><key>a</key><array><!-- x --><true/><?pi y?>\n<!-- z --></array>"
                                       "</dict></plist>",
         {0}, "<array><!-- x --><true/><?pi y?>\n<!-- z --></array>", 0, "<key>a</key>"},
        // What a scan for an end tag must not take for one: the name in a
        // comment, a CDATA section or an instruction, and a longer name.
        {"end tags in comments and CDATA", "<plist><dict><key>a<!-- </key> --></key><string>x<!-- </string> -->"
                                          "<![CDATA[</string>]]><?pi </string>?></string></dict></plist>",
         {0}, "<string>x<!-- </string> --><![CDATA[</string>]]><?pi </string>?></string>", 0,
         "<key>a<!-- </key> --></key>"},
        {"end tag with space, after a nested last child", "<plist><dict><key>k</key><array><array><dict>"
                                                          "<key>z</key><real>1</real ></dict></array >\n<!-- </dict> -->"
                                                          "</array></dict></plist>",
         {0}, "<array><array><dict><key>z</key><real>1</real ></dict></array >\n<!-- </dict> --></array>", 0,
         "<key>k</key>"},
        {"a key after a container, past comments", "<plist><dict><key>a</key><array><true/></array><!-- <key>no</key> -->"
                                                   "<?pi?> <key>b</key><array/></dict></plist>",
         {1}, "<array/>", 1, "<key>b</key>"},
        {"empty elements", "<plist><dict><key>e</key><string/><key>d</key><dict></dict></dict></plist>",
         {1}, "<dict></dict>", 1, "<key>d</key>"},
        {"declaration, DOCTYPE and comment before the top value",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC \"-//x//DTD PLIST 1.0//EN\" "
         "\"http://example.invalid/PropertyList-1.0.dtd\">\n<!-- top -->\n<plist version=\"1.0\"><array/></plist>\n",
         {}, "<array/>", -1, ""},
    };
    for (const Case &c : cases) {
        Parsed p = parseWithRanges(c.text);
        ASSERT_TRUE(p.list) << c.name << ": " << p.error;
        KsNodeRef root = KsPropertyListGetRoot(p.list.get());
        KsNodeRef node = root, parent = nullptr;
        for (int k : c.path) {
            parent = node;
            node = KsNodeGetChild(node, k);
        }
        ASSERT_NE(node, nullptr) << c.name;
        EXPECT_EQ(rangeText(c.text, p.list.get(), node), c.element) << c.name;
        // parent is the node before the last step, so a case that names a key needs a path ending
        // in an entry of a dictionary.
        if (c.keyIndex >= 0) {
            int32_t start = 0, end = 0;
            ASSERT_TRUE(KsPropertyListGetKeyRangeInText(p.list.get(), reinterpret_cast<const uint8_t *>(c.text.data()),
                                                        int32_t(c.text.size()), parent, c.keyIndex, &start, &end))
                << c.name;
            EXPECT_EQ(c.text.substr(size_t(start), size_t(end - start)), c.key) << c.name;
        }
    }
}

// Each value's range, read alone, is that value; keys' ranges are their key.
void expectRangesReadBack(std::string_view text, KsPropertyListRef list, KsNodeRef node, int &checked)
{
    const std::string element = rangeText(text, list, node);
    // Reads the element as a document of its own, which works because a bare value without a plist
    // element around it is accepted.
    Parsed alone = parseXml(element);
    ASSERT_TRUE(alone.list) << element << ": " << alone.error;
    // Compares trees, not text, so comments, entities and CDATA in the element do not matter as
    // long as the value is the same.
    EXPECT_EQ(dump(KsPropertyListGetRoot(alone.list.get())), dump(node));
    ++checked;
    // Each child is read again after its container, so a leaf three levels down is read four
    // times: alone and within each container around it.
    for (int32_t k = 0; k < KsNodeGetCount(node); ++k) {
        if (KsNodeGetType(node) == KS_TYPE_DICTIONARY) {
            int32_t start = 0, end = 0, n = 0;
            ASSERT_TRUE(KsPropertyListGetKeyRangeInText(list, reinterpret_cast<const uint8_t *>(text.data()),
                                                        int32_t(text.size()), node, k, &start, &end));
            // A key cannot be read alone, so it is put in a dictionary with a value after it.
            Parsed key = parseXml("<dict>" + std::string(text.substr(size_t(start), size_t(end - start))) +
                                  "<true/></dict>");
            ASSERT_TRUE(key.list) << key.error;
            const char *want = KsNodeGetKey(node, k, &n);
            int32_t m = 0;
            const char *got = KsNodeGetKey(KsPropertyListGetRoot(key.list.get()), 0, &m);
            EXPECT_EQ(std::string_view(got, size_t(m)), std::string_view(want, size_t(n)));
        }
        expectRangesReadBack(text, list, KsNodeGetChild(node, k), checked);
    }
}

TEST(Ranges, EveryValueOfGeneratedListsAndFixturesReadsBackFromItsRange)
{
    TempDir dir;
    std::vector<std::string> files;
    // The binary files have no text to point into, so only the XML ones are used.
    for (const std::string &f : generatedLists(dir, 30))
        if (f.ends_with(".xml"))
            files.push_back(f);
    for (const std::string &f : fixtureFiles())
        if (f.ends_with(".plist"))
            files.push_back(f);
    int checked = 0;
    for (const std::string &f : files) {
        const std::string text = slurp(f);
        Parsed p = parseWithRanges(text);
        ASSERT_TRUE(p.list) << f << ": " << p.error;
        expectRangesReadBack(text, p.list.get(), KsPropertyListGetRoot(p.list.get()), checked);
    }
    EXPECT_GT(checked, 100) << "the lists were too small to show anything";
}

}  // namespace

namespace {

// Every range and key range asked of list with text, for every node.
void expectRangesWithin(KsPropertyListRef list, KsNodeRef node, std::string_view text, int &found)
{
    // found is a running total across calls. A refusal is fine here; a range that is given must be
    // non-empty and lie inside the bytes.
    const auto *bytes = reinterpret_cast<const uint8_t *>(text.data());
    const auto length = int32_t(text.size());
    int32_t start = -1, end = -1;
    if (KsPropertyListGetRangeInText(list, bytes, length, node, &start, &end)) {
        EXPECT_TRUE(start >= 0 && start < end && end <= length) << start << ".." << end << " of " << length;
        ++found;
    }
    for (int32_t k = 0; k < KsNodeGetCount(node); ++k) {
        if (KsNodeGetType(node) == KS_TYPE_DICTIONARY &&
            KsPropertyListGetKeyRangeInText(list, bytes, length, node, k, &start, &end)) {
            EXPECT_TRUE(start >= 0 && start < end && end <= length) << start << ".." << end << " of " << length;
            ++found;
        }
        // Goes on even when the container had no range, since its children may still be given one.
        expectRangesWithin(list, KsNodeGetChild(node, k), text, found);
    }
}

}  // namespace

TEST(Ranges, OtherBytesThanTheListsTextGiveNothingOutsideThem)
{
    // What a caller with a text that has changed since would pass: the
    // text cut short anywhere, and bytes of the same length that hold
    // other markup. Answers may be wrong, but never point outside.
    const std::string text = "<plist><dict><key>a</key><array><string>x<!-- c --></string><dict/></array>"
                             "<key>b</key><dict><key>CF$UID</key><integer>1</integer></dict>"
                             "<key>c</key><string><![CDATA[<]]></string></dict></plist>";
    Parsed p = parseWithRanges(text);
    ASSERT_TRUE(p.list) << p.error;
    KsNodeRef root = KsPropertyListGetRoot(p.list.get());
    int found = 0;
    expectRangesWithin(p.list.get(), root, text, found);
    // Six values, with the UID dictionary counting as one, and the three keys a, b and c. This
    // shows that the ranges are found at all when the text is the right one.
    EXPECT_EQ(found, 9);
    // Prefixes of each length, from none to one byte short. With length 0 no range can pass, as it
    // would need start below end and end at most 0.
    for (size_t cut = 0; cut < text.size(); ++cut)
        expectRangesWithin(p.list.get(), root, std::string_view(text).substr(0, cut), found);
    // First the whole text is one repeated character, then every third byte is taken from the real
    // text in jumps of 21: offset 3 takes the byte at 21, offset 6 the one at 42. The mix is the
    // same in each run, so a failure can be repeated.
    for (const char fill : {'<', '>', '/', ' '}) {
        std::string other(text.size(), fill);
        expectRangesWithin(p.list.get(), root, other, found);
        for (size_t k = 0; k < other.size(); k += 3)
            other[k] = text[(k * 7) % text.size()];
        expectRangesWithin(p.list.get(), root, other, found);
    }
}
