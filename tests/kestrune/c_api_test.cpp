// The object functions of the C interface: strings, URLs, data, validity,
// and how each function treats arguments it cannot use.
#include <gtest/gtest.h>

#include <cstring>
#include <unistd.h>

#include "support.h"

using namespace kstest;

namespace {

TEST(Strings, AcceptOnlyValidUtf8InTheUtf8Encoding)
{
    EXPECT_TRUE(makeString("plain"));
    EXPECT_TRUE(makeString("größe 🎉"));
    EXPECT_TRUE(makeString(""));
    EXPECT_EQ(KsStringCreateWithCString(nullptr, "abc", 0x0600), nullptr);  // another encoding
    EXPECT_EQ(KsStringCreateWithCString(nullptr, nullptr, KS_STRING_ENCODING_UTF8), nullptr);
    // Each breaks a different rule of UTF-8: a byte that never occurs, a sequence cut short, an
    // overlong form, a surrogate, a value above U+10FFFF and a continuation byte with nothing
    // before it.
    for (const char *bad : {"\xFF", "caf\xC3", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\x80"})
        EXPECT_EQ(KsStringCreateWithCString(nullptr, bad, KS_STRING_ENCODING_UTF8), nullptr) << bad;
}

TEST(Strings, GetCStringNeedsRoomForTheTextAndItsNul)
{
    Owned s = makeString("héllo");  // 6 bytes
    char buffer[16];
    // The fill makes a partial copy visible: after the refused call below the first byte must
    // still be the filler.
    std::memset(buffer, 'x', sizeof buffer);
    // Six text bytes and the NUL need seven, so a size of 6 is one short and 7 is the smallest
    // that works.
    EXPECT_FALSE(KsStringGetCString(s.get(), buffer, 6, KS_STRING_ENCODING_UTF8));
    EXPECT_EQ(buffer[0], 'x') << "a failed copy leaves the buffer alone";
    EXPECT_TRUE(KsStringGetCString(s.get(), buffer, 7, KS_STRING_ENCODING_UTF8));
    EXPECT_STREQ(buffer, "héllo");
    EXPECT_FALSE(KsStringGetCString(s.get(), buffer, 0, KS_STRING_ENCODING_UTF8));
    EXPECT_FALSE(KsStringGetCString(s.get(), buffer, 16, 0x0600));
    EXPECT_FALSE(KsStringGetCString(s.get(), nullptr, 16, KS_STRING_ENCODING_UTF8));
    EXPECT_FALSE(KsStringGetCString(nullptr, buffer, 16, KS_STRING_ENCODING_UTF8));

    Owned empty = makeString("");
    // One byte is enough for the NUL alone. The buffer still holds the earlier text, so the empty
    // result shows that the NUL was written.
    EXPECT_TRUE(KsStringGetCString(empty.get(), buffer, 1, KS_STRING_ENCODING_UTF8));
    EXPECT_STREQ(buffer, "");
}

TEST(Strings, AListWhoseRootIsAStringGivesItsText)
{
    Parsed p = parseXml("<plist><string>root &amp; text</string></plist>");
    ASSERT_TRUE(p.list);
    char buffer[32];
    EXPECT_TRUE(KsStringGetCString(p.list.get(), buffer, sizeof buffer, KS_STRING_ENCODING_UTF8));
    EXPECT_STREQ(buffer, "root & text");
    // A list whose root is a number is a good object but has no text to copy, so the call must
    // fail and not convert the number.
    Parsed n = parseXml("<plist><integer>1</integer></plist>");
    EXPECT_FALSE(KsStringGetCString(n.list.get(), buffer, sizeof buffer, KS_STRING_ENCODING_UTF8));
}

TEST(Urls, NeedAStringAPathAndAKnownStyle)
{
    Owned s = makeString("/tmp/x.plist");
    EXPECT_TRUE(Owned(KsURLCreateWithFileSystemPath(nullptr, s.get(), KS_PATH_STYLE_NATIVE, 0)));
    EXPECT_TRUE(Owned(KsURLCreateWithFileSystemPath(nullptr, s.get(), KS_PATH_STYLE_POSIX, 0)));
    EXPECT_FALSE(Owned(KsURLCreateWithFileSystemPath(nullptr, s.get(), 1, 0)));
    Owned empty = makeString("");
    EXPECT_FALSE(Owned(KsURLCreateWithFileSystemPath(nullptr, empty.get(), KS_PATH_STYLE_NATIVE, 0)));
    EXPECT_FALSE(Owned(KsURLCreateWithFileSystemPath(nullptr, nullptr, KS_PATH_STYLE_NATIVE, 0)));
    // Empty data is a real object of the wrong type, so this checks the type test and not the null
    // test above.
    Owned data(KsDataCreate(nullptr, nullptr, 0));
    EXPECT_FALSE(Owned(KsURLCreateWithFileSystemPath(nullptr, data.get(), KS_PATH_STYLE_NATIVE, 0)));
}

TEST(Urls, RelativePathsResolveAgainstTheDirectoryAtCreation)
{
    TempDir dir;
    spit(dir.file("rel.plist"), "<plist><integer>5</integer></plist>");
    char old[4096];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    // The URL is made while the temporary directory is current, and the stream is made and opened
    // only after the old one is restored. The file is found only if the path was made absolute at
    // creation; a path resolved at opening would miss it.
    Owned url = makeUrl("rel.plist");
    ASSERT_EQ(chdir(old), 0);
    Owned stream(KsReadStreamCreateWithFile(nullptr, url.get()));
    ASSERT_TRUE(KsReadStreamOpen(stream.get()));
    KsStringRef error = nullptr;
    Owned list(KsPropertyListCreateFromStream(nullptr, stream.get(), 0, 0, nullptr, &error));
    ASSERT_TRUE(list);
    EXPECT_EQ(xmlOf(list.get()), document("<integer>5</integer>\n"));
}

TEST(Data, HoldsACopy)
{
    uint8_t bytes[] = {1, 2, 3, 0, 5};
    Owned d(KsDataCreate(nullptr, bytes, 5));
    // Changing the source after creation tells a copy from a borrowed pointer: the first byte must
    // still read 1.
    bytes[0] = 9;
    ASSERT_EQ(KsDataGetLength(d.get()), 5);
    // The bytes are compared by count because the fourth is zero, where a string comparison would
    // stop.
    EXPECT_EQ(std::memcmp(KsDataGetBytePtr(d.get()), "\x01\x02\x03\x00\x05", 5), 0);

    // A null pointer is accepted only with a length of zero; with a length of 3 there is nothing
    // to copy and creation fails.
    Owned empty(KsDataCreate(nullptr, nullptr, 0));
    ASSERT_TRUE(empty);
    EXPECT_EQ(KsDataGetLength(empty.get()), 0);
    EXPECT_FALSE(Owned(KsDataCreate(nullptr, nullptr, 3)));
    EXPECT_FALSE(Owned(KsDataCreate(nullptr, bytes, -1)));
    EXPECT_EQ(KsDataGetLength(nullptr), 0);
    EXPECT_EQ(KsDataGetBytePtr(nullptr), nullptr);
    Owned s = makeString("x");
    // An object of the wrong type is answered just as null is, with length 0 and no pointer, so a
    // caller cannot tell the two apart by these calls.
    EXPECT_EQ(KsDataGetLength(s.get()), 0);
    EXPECT_EQ(KsDataGetBytePtr(s.get()), nullptr);
}

TEST(Data, TheListOutlivesTheDataItWasParsedFrom)
{
    std::string text = "<plist><array><string>kept after the data is gone</string></array></plist>";
    Owned data(KsDataCreate(nullptr, reinterpret_cast<const uint8_t *>(text.data()), int32_t(text.size())));
    Owned list(KsPropertyListCreateFromXMLData(nullptr, data.get(), 0, nullptr));
    ASSERT_TRUE(list);
    // The test's reference goes before the text is looked for, so the list has to keep the string,
    // or the bytes it lies in, by itself.
    data.reset();
    EXPECT_NE(xmlOf(list.get()).find("kept after the data is gone"), std::string::npos);
}

TEST(Validity, TrueForEveryListForBothCodesAndForTheTextFormsItFits)
{
    Parsed p = parseXml("<plist><dict/></plist>");
    EXPECT_TRUE(KsPropertyListIsValid(p.list.get(), KS_FORMAT_XML));
    EXPECT_TRUE(KsPropertyListIsValid(p.list.get(), KS_FORMAT_BINARY));
    for (int32_t code : {KS_FORMAT_OPENSTEP, KS_FORMAT_JSON, KS_FORMAT_JSON_ENCODED})
        EXPECT_TRUE(KsPropertyListIsValid(p.list.get(), code)) << code;
    // The same list fails under a code that names no format, so the answer depends on the code as
    // well as on the list.
    for (int32_t code : {0, 2, 101, 199, -100, 299, 302})
        EXPECT_FALSE(KsPropertyListIsValid(p.list.get(), code)) << code;
    EXPECT_FALSE(KsPropertyListIsValid(nullptr, KS_FORMAT_XML));
    Owned url = makeUrl("/tmp/x");
    EXPECT_FALSE(KsPropertyListIsValid(url.get(), KS_FORMAT_XML)) << "a URL is not a value";
}

TEST(NullAndWrongObjects, AreRefusedQuietly)
{
    KsRelease(nullptr);
    EXPECT_EQ(KsReadStreamCreateWithFile(nullptr, nullptr), nullptr);
    EXPECT_EQ(KsWriteStreamCreateWithFile(nullptr, nullptr), nullptr);
    Owned s = makeString("/tmp/x");
    EXPECT_EQ(KsReadStreamCreateWithFile(nullptr, s.get()), nullptr) << "a string is not a URL";
    EXPECT_FALSE(KsReadStreamOpen(nullptr));
    EXPECT_FALSE(KsWriteStreamOpen(nullptr));
    KsReadStreamClose(nullptr);
    KsWriteStreamClose(nullptr);
    EXPECT_EQ(KsPropertyListCreateXMLData(nullptr, nullptr), nullptr);

    KsStringRef error = nullptr;
    EXPECT_EQ(KsPropertyListCreateFromXMLData(nullptr, nullptr, 0, &error), nullptr);
    EXPECT_NE(error, nullptr);
    // The caller owns the error string and releases it. The variable is then cleared, so that the
    // next check cannot pass on the message left from this call.
    KsRelease(error);
    error = nullptr;
    EXPECT_EQ(KsPropertyListCreateFromStream(nullptr, nullptr, 0, 0, nullptr, &error), nullptr);
    EXPECT_NE(error, nullptr);
    KsRelease(error);
    // Without an error out-parameter a failure is still just a null.
    EXPECT_EQ(KsPropertyListCreateFromXMLData(nullptr, nullptr, 0, nullptr), nullptr);
}

TEST(CheckXmlBytes, RefusesMissingBytesAndNegativeCountsAndTakesEmptyAsNoList)
{
    const uint8_t text[] = "<plist><true/></plist>";
    KsStringRef error = nullptr;
    // A null pointer with a positive count is an error with a message, not an empty input.
    EXPECT_FALSE(KsPropertyListCheckXMLBytes(nullptr, 5, &error));
    ASSERT_NE(error, nullptr);
    KsRelease(error);
    error = nullptr;
    EXPECT_FALSE(KsPropertyListCheckXMLBytes(text, -1, &error));
    ASSERT_NE(error, nullptr);
    KsRelease(error);
    EXPECT_FALSE(KsPropertyListCheckXMLBytes(text, 0, nullptr));
    // Only the bytes counted are looked at: the first seven are no list.
    EXPECT_FALSE(KsPropertyListCheckXMLBytes(text, 7, nullptr));
    error = reinterpret_cast<KsStringRef>(&error);  // overwritten on success
    // The array's size includes the closing NUL, so one is taken off to pass the 22 bytes of text
    // alone.
    EXPECT_TRUE(KsPropertyListCheckXMLBytes(text, int32_t(sizeof text - 1), &error));
    EXPECT_EQ(error, nullptr);
}

TEST(ReadStreams, OpenOnlyExistingFilesThatAreNotFolders)
{
    TempDir dir;
    // The URL is a temporary that is gone at the end of this statement, so the stream must keep
    // whatever it needs to open the file later.
    Owned missing(KsReadStreamCreateWithFile(nullptr, makeUrl(dir.file("none")).get()));
    ASSERT_TRUE(missing) << "creating a stream does not look at the file";
    EXPECT_FALSE(KsReadStreamOpen(missing.get()));
    // Creation accepts a folder as it does a missing file; the refusal comes at opening.
    Owned folder(KsReadStreamCreateWithFile(nullptr, makeUrl(dir.path()).get()));
    EXPECT_FALSE(KsReadStreamOpen(folder.get()));

    // A stream that was never opened, or is closed again, reads nothing.
    spit(dir.file("a.plist"), "<plist><true/></plist>");
    Owned s(KsReadStreamCreateWithFile(nullptr, makeUrl(dir.file("a.plist")).get()));
    KsStringRef error = nullptr;
    EXPECT_EQ(KsPropertyListCreateFromStream(nullptr, s.get(), 0, 0, nullptr, &error), nullptr);
    EXPECT_NE(textOf(error).find("not open"), std::string::npos);
    KsRelease(error);
}

TEST(ReadStreams, APositiveLengthReadsThatManyBytes)
{
    TempDir dir;
    spit(dir.file("a.plist"), "<plist><true/></plist>garbage after the list");
    Owned s(KsReadStreamCreateWithFile(nullptr, makeUrl(dir.file("a.plist")).get()));
    ASSERT_TRUE(KsReadStreamOpen(s.get()));
    int32_t format = 0;
    // The list takes 22 bytes (7 for the opening tag, 7 for the value, 8 for the closing tag), so
    // the read stops right before the garbage.
    Owned list(KsPropertyListCreateFromStream(nullptr, s.get(), 22, 0, &format, nullptr));
    ASSERT_TRUE(list);
    EXPECT_EQ(format, KS_FORMAT_XML);
}

TEST(ReadStreams, AFailedReadLeavesTheFormatAlone)
{
    // An arbitrary value that the failed read below must leave in place; a reader that stored the
    // format before parsing had succeeded would overwrite it.
    int32_t format = 12345;
    Parsed p = readBytes("not a list");
    EXPECT_FALSE(p.list);
    TempDir dir;
    spit(dir.file("bad"), "<plist><nope/></plist>");
    Owned s(KsReadStreamCreateWithFile(nullptr, makeUrl(dir.file("bad")).get()));
    // Opening has to succeed here, so that the failure comes from the unknown element in the text
    // and not from the state of the stream.
    ASSERT_TRUE(KsReadStreamOpen(s.get()));
    KsStringRef error = nullptr;
    EXPECT_EQ(KsPropertyListCreateFromStream(nullptr, s.get(), 0, 2, &format, &error), nullptr);
    EXPECT_EQ(format, 12345);
    KsRelease(error);
}

TEST(WriteToStream, RefusesUnknownCodesAndClosedStreams)
{
    TempDir dir;
    Parsed p = parseXml("<plist><true/></plist>");
    // Failure is a negative count. Both writes name the same file, so the folder must still be
    // empty after the two of them.
    EXPECT_LT(writeFile(p.list.get(), dir.file("a"), 0), 0);
    EXPECT_LT(writeFile(p.list.get(), dir.file("a"), 101), 0);
    EXPECT_TRUE(dir.entries().empty()) << "a refused write creates no file";

    // The stream is created but never opened. The first write passes no error variable and must
    // still fail cleanly with a negative result; the second also lacks a list and must give a
    // message.
    Owned s(KsWriteStreamCreateWithFile(nullptr, makeUrl(dir.file("b")).get()));
    EXPECT_LT(KsPropertyListWriteToStream(p.list.get(), s.get(), KS_FORMAT_XML, nullptr), 0);
    KsStringRef error = nullptr;
    EXPECT_LT(KsPropertyListWriteToStream(nullptr, s.get(), KS_FORMAT_XML, &error), 0);
    EXPECT_NE(error, nullptr);
    KsRelease(error);
}

TEST(WriteToStream, ReturnsTheByteCountOfEitherForm)
{
    TempDir dir;
    Parsed p = parseXml("<plist><array><string>x</string></array></plist>");
    int32_t n = writeFile(p.list.get(), dir.file("a.plist"), KS_FORMAT_XML);
    EXPECT_EQ(slurp(dir.file("a.plist")), xmlOf(p.list.get()));
    // The count is compared unsigned, so a negative failure code turns into a huge number and
    // cannot match the file's size.
    EXPECT_EQ(size_t(n), slurp(dir.file("a.plist")).size());
    // The binary form goes to a second file, so its size is not mixed up with that of the text.
    n = writeFile(p.list.get(), dir.file("b.plist"), KS_FORMAT_BINARY);
    EXPECT_EQ(size_t(n), slurp(dir.file("b.plist")).size());
    EXPECT_EQ(slurp(dir.file("b.plist")).substr(0, 8), "bplist00");
}

}  // namespace
