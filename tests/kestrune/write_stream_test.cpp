// Writing never destroys a file: the target changes only by an atomic
// replacement after a complete write, and keeps its mode and links.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support.h"

using namespace kstest;

namespace {

// Uses EXPECT because ASSERT works only in functions that return void. A text that does not parse
// therefore gives a null list, and the calling test goes on with it.
Owned listOf(const std::string &xml)
{
    Parsed p = parseXml(xml);
    EXPECT_TRUE(p.list) << p.error;
    return std::move(p.list);
}

// Makes more than 124,000 bytes of XML (2000 entries of at least 62 bytes each), far past the
// 4096-byte file limit that the failing tests set.
Owned bigList()
{
    std::string body = "<plist><array>";
    for (int k = 0; k < 2000; ++k)
        body += "<string>entry number " + std::to_string(k) + " with some text to make it long</string>";
    return listOf(body + "</array></plist>");
}

mode_t modeOf(const std::string &path)
{
    struct stat st;
    // Keeps the permission bits with setuid, setgid and sticky, and drops the file type. The mode
    // is 0 when stat fails, and a link gives the mode of the file it points to.
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST(AtomicWrite, ReplacesTheTargetOnlyWhenClosed)
{
    TempDir dir;
    const std::string target = dir.file("a.plist");
    spit(target, "old bytes");
    Owned list = listOf("<plist><string>new</string></plist>");
    Owned stream(KsWriteStreamCreateWithFile(nullptr, makeUrl(target).get()));
    ASSERT_TRUE(KsWriteStreamOpen(stream.get()));
    ASSERT_GT(KsPropertyListWriteToStream(list.get(), stream.get(), KS_FORMAT_XML, nullptr), 0);
    EXPECT_EQ(slurp(target), "old bytes") << "the target is untouched until the stream closes";
    KsWriteStreamClose(stream.get());
    EXPECT_EQ(slurp(target), xmlOf(list.get()));
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"a.plist"}) << "no temporary file is left";
}

// Tries the two halves of a save on their own: first a write whose stream is released without a
// close, then a close without a write.
TEST(AtomicWrite, ReleasingWithoutClosingOrWritingChangesNothing)
{
    TempDir dir;
    const std::string target = dir.file("a.plist");
    spit(target, "old bytes");
    Owned list = listOf("<plist><true/></plist>");
    {
        Owned stream(KsWriteStreamCreateWithFile(nullptr, makeUrl(target).get()));
        ASSERT_TRUE(KsWriteStreamOpen(stream.get()));
        ASSERT_GT(KsPropertyListWriteToStream(list.get(), stream.get(), KS_FORMAT_BINARY, nullptr), 0);
    }
    {
        Owned stream(KsWriteStreamCreateWithFile(nullptr, makeUrl(target).get()));
        ASSERT_TRUE(KsWriteStreamOpen(stream.get()));
        KsWriteStreamClose(stream.get());
    }
    EXPECT_EQ(slurp(target), "old bytes");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"a.plist"});
}

TEST(AtomicWrite, AFailedWriteLeavesTheOldBytesAndNoTemporaryFile)
{
    TempDir dir;
    const std::string target = dir.file("a.plist");
    spit(target, "old bytes");
    Owned list = bigList();
    // The limit is set in a child because it holds for the whole process, and an ordinary user
    // cannot raise a lowered hard limit again. The exit code carries the outcome: 0 for a reported
    // failure, 2 for a failed open, 3 for a write that claimed success.
    int code = inChild([&] {
        // A write past the limit raises SIGXFSZ, which ends the process by default. With the
        // signal ignored, the write fails with EFBIG instead and the runtime gets to handle it.
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = {4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        Owned stream(KsWriteStreamCreateWithFile(nullptr, makeUrl(target).get()));
        if (!KsWriteStreamOpen(stream.get()))
            return 2;
        int32_t n = KsPropertyListWriteToStream(list.get(), stream.get(), KS_FORMAT_XML, nullptr);
        // Closing after the failed write is part of the test: it must drop the partial text
        // instead of putting it in place.
        KsWriteStreamClose(stream.get());
        return n < 0 ? 0 : 3;
    });
    EXPECT_EQ(code, 0) << "the write must report the failure";
    EXPECT_EQ(slurp(target), "old bytes");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"a.plist"});
}

TEST(AtomicWrite, NewFilesGetTheUmaskModeAndExistingOnesKeepTheirs)
{
    TempDir dir;
    Owned list = listOf("<plist><true/></plist>");
    // The mask turns the usual 0666 of a new file into 0640. It belongs to the whole process, so
    // it is put back right after the write.
    mode_t old = umask(027);
    EXPECT_GT(writeFile(list.get(), dir.file("new.plist"), KS_FORMAT_XML), 0);
    umask(old);
    EXPECT_EQ(modeOf(dir.file("new.plist")), 0640u);

    spit(dir.file("kept.plist"), "x");
    // The common umask of 022 would give a new file 0644, so finding 0604 afterwards shows that
    // the old mode was carried over.
    chmod(dir.file("kept.plist").c_str(), 0604);
    EXPECT_GT(writeFile(list.get(), dir.file("kept.plist"), KS_FORMAT_BINARY), 0);
    EXPECT_EQ(modeOf(dir.file("kept.plist")), 0604u);
    EXPECT_EQ(slurp(dir.file("kept.plist")).substr(0, 8), "bplist00");
}

TEST(AtomicWrite, ASymbolicLinkStaysALinkAndItsFileIsReplaced)
{
    TempDir dir;
    ASSERT_EQ(mkdir(dir.file("real").c_str(), 0755), 0);
    spit(dir.file("real/target.plist"), "old");
    chmod(dir.file("real/target.plist").c_str(), 0600);
    // The chain runs from link2.plist over link.plist to real/target.plist. A relative link is
    // resolved from the folder that holds it, so both steps must be followed to find the file to
    // replace.
    ASSERT_EQ(symlink("real/target.plist", dir.file("link.plist").c_str()), 0);
    ASSERT_EQ(symlink("link.plist", dir.file("link2.plist").c_str()), 0);
    Owned list = listOf("<plist><integer>7</integer></plist>");
    EXPECT_GT(writeFile(list.get(), dir.file("link2.plist"), KS_FORMAT_XML), 0);

    struct stat st;
    // lstat looks at the link itself; stat would follow it and could not tell a link from a file
    // put in its place.
    ASSERT_EQ(lstat(dir.file("link.plist").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(lstat(dir.file("link2.plist").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(slurp(dir.file("real/target.plist")), xmlOf(list.get()));
    EXPECT_EQ(modeOf(dir.file("real/target.plist")), 0600u);
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"link.plist", "link2.plist", "real"}));
}

TEST(AtomicWrite, ADanglingLinkCreatesTheFileItNames)
{
    TempDir dir;
    ASSERT_EQ(symlink("made.plist", dir.file("link.plist").c_str()), 0);
    Owned list = listOf("<plist><true/></plist>");
    // No made.plist exists yet: the write has to create it under the name the link gives and leave
    // the link alone.
    EXPECT_GT(writeFile(list.get(), dir.file("link.plist"), KS_FORMAT_XML), 0);
    struct stat st;
    ASSERT_EQ(lstat(dir.file("link.plist").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(slurp(dir.file("made.plist")), xmlOf(list.get()));
}

TEST(AtomicWrite, OpenFailsAndTouchesNothingWhenNothingCanBeWritten)
{
    TempDir dir;
    Owned list = listOf("<plist><true/></plist>");
    // A folder that does not exist, and a folder in place of the file.
    Owned a(KsWriteStreamCreateWithFile(nullptr, makeUrl(dir.file("missing/a.plist")).get()));
    // Both failures must show at the open, before any bytes are given. The listing at the end also
    // shows that the absent folder was not created on the way.
    EXPECT_FALSE(KsWriteStreamOpen(a.get()));
    ASSERT_EQ(mkdir(dir.file("folder").c_str(), 0755), 0);
    Owned b(KsWriteStreamCreateWithFile(nullptr, makeUrl(dir.file("folder")).get()));
    EXPECT_FALSE(KsWriteStreamOpen(b.get()));
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"folder"});
}

// Permission checks do not apply to root, so these run as an unprivileged
// user in a child when the tests run as root.
int asUnprivileged(const std::function<int()> &body)
{
    return inChild([&] {
        if (geteuid() == 0) {
            struct passwd *nobody = getpwnam("nobody");
            // The group goes first: once the user id is given up, the process may no longer change
            // its group. Code 90 is kept for a failure of this step, so that callers can tell it
            // from a failed check. The change cannot be undone, but it ends with the child.
            if (nobody == nullptr || setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0)
                return 90;
        }
        return body();
    });
}

void giveAway(const std::string &path)
{
    // Without root the files already belong to the user the child runs as. With root they are
    // handed to nobody, so that the child meets them as their owner and the modes alone decide
    // what it may do.
    if (geteuid() != 0)
        return;
    struct passwd *nobody = getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    ASSERT_EQ(chown(path.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
}

// Writes list to path through a stream; returns the result and the message.
int32_t writeWithMessage(KsPropertyListRef list, const std::string &path, std::string &message)
{
    Owned stream(KsWriteStreamCreateWithFile(nullptr, makeUrl(path).get()));
    // The code is below zero like that of a failed write, so callers that test the sign need no
    // extra case; the message tells the two apart.
    if (!KsWriteStreamOpen(stream.get())) {
        message = "<could not open>";
        return -1000;
    }
    KsStringRef error = nullptr;
    int32_t n = KsPropertyListWriteToStream(list, stream.get(), KS_FORMAT_XML, &error);
    KsWriteStreamClose(stream.get());
    message = error != nullptr ? textOf(error) : "";
    KsRelease(error);
    return n;
}

// A folder nobody may add files to, holding a file that nobody may write,
// and a cache folder for the recovery copies that nobody owns.
struct LockedFolder {
    // dir has to stay first: members are set in the order they are declared, target and cache are
    // built from dir, and recovery is built from cache.
    TempDir dir;
    std::string target = dir.file("locked/a.plist");
    std::string cache = dir.file("cache");
    std::string recovery = cache + "/kestrune/recovery";
    static constexpr const char *kOld = "old contents that are longer than the new ones will be, by far, really";

    // The folder loses its write bits only after the file is in it and both are handed over. The
    // target stays writable for its owner, so its bytes can be changed but no temporary file can
    // be put beside it. The parent folder gets 0755 so that the child can pass through it.
    LockedFolder()
    {
        mkdir(dir.file("locked").c_str(), 0755);
        mkdir(cache.c_str(), 0755);
        spit(target, kOld);
        chmod(target.c_str(), 0644);
        giveAway(target);
        giveAway(dir.file("locked"));
        giveAway(cache);
        chmod(dir.file("locked").c_str(), 0555);
        chmod(dir.path().c_str(), 0755);
    }
    // Runs before dir is destroyed and gives back the write bit, without which an ordinary user
    // could not remove the target from the folder.
    ~LockedFolder() { chmod(dir.file("locked").c_str(), 0755); }

    std::vector<std::string> recoveryCopies() const
    {
        std::vector<std::string> names;
        std::error_code ec;
        // With the error code, a folder that does not exist gives an empty loop instead of an
        // exception. An empty list thus means that no recovery folder was made or that nothing is
        // left in it.
        for (const auto &e : std::filesystem::directory_iterator(recovery, ec))
            names.push_back(e.path().filename().string());
        return names;
    }
};

TEST(AtomicWrite, AFolderWithoutRoomForNewFilesIsWrittenInPlace)
{
    LockedFolder f;
    Owned list = listOf("<plist><integer>1</integer></plist>");
    int code = asUnprivileged([&] {
        // Set in the child, so the variable does not reach the test's own process. It moves the
        // recovery copies into the fixture's cache folder.
        setenv("XDG_CACHE_HOME", f.cache.c_str(), 1);
        std::string message;
        return writeWithMessage(list.get(), f.target, message) > 0 ? 0 : 3;
    });
    ASSERT_NE(code, 90) << "could not drop privileges";
    EXPECT_EQ(code, 0);
    EXPECT_EQ(slurp(f.target), xmlOf(list.get())) << "the old tail must be cut off";
    EXPECT_TRUE(f.recoveryCopies().empty()) << "the copy of the old bytes goes once the write is done";
}

TEST(AtomicWrite, WritingInPlaceThatFailsPutsTheOldBytesBack)
{
    LockedFolder f;
    Owned list = bigList();
    int code = asUnprivileged([&] {
        setenv("XDG_CACHE_HOME", f.cache.c_str(), 1);
        // Room for the old contents and their copy, not for the new ones.
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = {4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        std::string message;
        // A failed open is negative too, but its message lacks the sentence looked for next, so it
        // ends as 4 and not as success.
        if (writeWithMessage(list.get(), f.target, message) >= 0)
            return 3;
        return message.find("It was left as it was.") != std::string::npos ? 0 : 4;
    });
    ASSERT_NE(code, 90) << "could not drop privileges";
    EXPECT_EQ(code, 0) << "the failure, and that the file is whole, must be reported";
    // The old bytes fit under the limit, so they can be put back although the new ones could not
    // be written.
    EXPECT_EQ(slurp(f.target), LockedFolder::kOld);
    EXPECT_TRUE(f.recoveryCopies().empty());
}

TEST(AtomicWrite, WritingInPlaceNeedsARecoveryCopyFirst)
{
    LockedFolder f;
    // The cache folder takes no new entries any more, so the recovery folder cannot be made and
    // there is nowhere to keep the old bytes.
    chmod(f.cache.c_str(), 0555);
    Owned list = listOf("<plist><integer>1</integer></plist>");
    int code = asUnprivileged([&] {
        setenv("XDG_CACHE_HOME", f.cache.c_str(), 1);
        std::string message;
        if (writeWithMessage(list.get(), f.target, message) >= 0)
            return 3;
        // Comparing with 0 and not with npos means that the message must begin with this sentence.
        return message.find("Could not keep a copy of the file in " + f.recovery) == 0 ? 0 : 4;
    });
    ASSERT_NE(code, 90) << "could not drop privileges";
    EXPECT_EQ(code, 0) << "the write must be refused, saying why";
    EXPECT_EQ(slurp(f.target), LockedFolder::kOld) << "without a copy the file is not written over";
}

TEST(AtomicWrite, AHardLinkedFileIsWrittenOverSoEveryNameSeesTheNewText)
{
    TempDir dir;
    const std::string target = dir.file("a.plist"), other = dir.file("b.plist");
    spit(target, "old bytes");
    // A replacement would give a.plist a new inode and leave b.plist with the old text, so a file
    // with two names has to be written in place.
    ASSERT_EQ(link(target.c_str(), other.c_str()), 0);
    const std::string cache = dir.file("cache");
    setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    Owned list = bigList();
    const int32_t n = writeFile(list.get(), target, KS_FORMAT_XML);
    // No child is used here, so the variable was set in the test's own process. It is cleared
    // before the next ASSERT, which could end the test with it still set.
    unsetenv("XDG_CACHE_HOME");
    ASSERT_GT(n, 0);
    EXPECT_EQ(slurp(target), xmlOf(list.get()));
    EXPECT_EQ(slurp(other), xmlOf(list.get()));
    struct stat a, b;
    ASSERT_EQ(stat(target.c_str(), &a), 0);
    ASSERT_EQ(stat(other.c_str(), &b), 0);
    EXPECT_EQ(a.st_ino, b.st_ino);
    EXPECT_EQ(a.st_nlink, 2u);
    // is_empty throws for a folder that does not exist, so this also shows that the recovery
    // folder was made along the way.
    EXPECT_TRUE(std::filesystem::is_empty(cache + "/kestrune/recovery")) << "no recovery copy is left";
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"a.plist", "b.plist", "cache"}));
}

TEST(AtomicWrite, ASaveRemovesOnlyItsOwnStaleTemporaryFilesForTheSameTarget)
{
    TempDir dir;
    const std::string target = dir.file("a.plist");
    spit(target, "old");
    // A temporary name has the form .NAME.ks-XXXXXX.tmp, with six characters after ks-. Each name
    // here fails one condition for removal, such as the length, the ending or the target, while
    // Abc123 and zZ9yY8 below meet them all.
    std::vector<std::string> kept = {
        ".a.plist.ks-Locked.tmp",    // a save in progress holds it
        ".a.plist.ks-Short.tmp",     // not the pattern: five characters
        ".a.plist.ks-Abc123.bak",    // not the pattern
        ".a.plist.backup",           // the user's own
        ".b.plist.ks-Abc123.tmp",    // another target's
    };
    for (const std::string &name : kept)
        spit(dir.file(name), "x");
    // Only root can give a file to another user, so this case is added just then. The name fits
    // the pattern; the owner is what must save it.
    if (geteuid() == 0) {
        kept.push_back(".a.plist.ks-Nobody.tmp");  // another user's
        spit(dir.file(kept.back()), "x");
        giveAway(dir.file(kept.back()));
    }
    spit(dir.file(".a.plist.ks-Abc123.tmp"), "left by a killed save");
    spit(dir.file(".a.plist.ks-zZ9yY8.tmp"), "and another");
    const int holder = open(dir.file(".a.plist.ks-Locked.tmp").c_str(), O_RDONLY);
    // The lock belongs to this opening of the file, so another opening meets it even within one
    // process. It is held until the write is over, or the file would look like one left behind.
    ASSERT_EQ(flock(holder, LOCK_EX), 0);

    Owned list = listOf("<plist><true/></plist>");
    EXPECT_GT(writeFile(list.get(), target, KS_FORMAT_XML), 0);
    close(holder);

    std::vector<std::string> expected = kept;
    expected.push_back("a.plist");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(dir.entries(), expected);
}

TEST(AtomicWrite, ALongNameStillGetsAReplacementNotAnInPlaceWrite)
{
    TempDir dir;
    // The name is longer than 246 bytes. The leading dot, .ks-, six characters and .tmp would add
    // 15 and pass the 255 bytes that common Linux file systems allow, so a temporary name cannot
    // contain the full name.
    const std::string name = std::string(120, 'n') + "Ã©" + std::string(120, 'e') + ".plist";
    spit(dir.file(name), "old");
    struct stat before, after;
    ASSERT_EQ(stat(dir.file(name).c_str(), &before), 0);
    Owned list = listOf("<plist><true/></plist>");
    EXPECT_GT(writeFile(list.get(), dir.file(name), KS_FORMAT_XML), 0);
    EXPECT_EQ(slurp(dir.file(name)), xmlOf(list.get()));
    ASSERT_EQ(stat(dir.file(name).c_str(), &after), 0);
    EXPECT_NE(before.st_ino, after.st_ino) << "a new file took the old one's place";
    EXPECT_EQ(dir.entries(), std::vector<std::string>{name});
}

TEST(AtomicWrite, AReadOnlyFileIsNotReplacedEvenInAWritableFolder)
{
    TempDir dir;
    ASSERT_EQ(mkdir(dir.file("open").c_str(), 0777), 0);
    chmod(dir.file("open").c_str(), 0777);
    chmod(dir.path().c_str(), 0755);
    const std::string target = dir.file("open/a.plist");
    spit(target, "protected");
    // Replacing a file needs write permission on its folder only, and this folder grants it to
    // everyone. The file's own mode therefore has to be respected at the open.
    chmod(target.c_str(), 0444);
    Owned list = listOf("<plist><true/></plist>");
    int code = asUnprivileged([&] {
        Owned stream(KsWriteStreamCreateWithFile(nullptr, makeUrl(target).get()));
        return KsWriteStreamOpen(stream.get()) ? 4 : 0;
    });
    ASSERT_NE(code, 90) << "could not drop privileges";
    EXPECT_EQ(code, 0) << "open must fail";
    EXPECT_EQ(slurp(target), "protected");
    size_t files = 0;
    for (const auto &e : std::filesystem::directory_iterator(dir.file("open")))
        files += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1u) << "no temporary file is left";
}

}  // namespace

namespace {

TEST(AtomicWrite, ADeviceIsWrittenToNotReplaced)
{
    Owned list = listOf("<plist><true/></plist>");
    EXPECT_GT(writeFile(list.get(), "/dev/null", KS_FORMAT_XML), 0);
    struct stat st;
    ASSERT_EQ(stat("/dev/null", &st), 0);
    // Renaming a new file over the device, which root could do, would leave a regular file here.
    EXPECT_TRUE(S_ISCHR(st.st_mode));
}

}  // namespace

namespace {

// Bytes given to the stream, as a text the caller has already checked.
int32_t writeBytes(const std::string &target, std::string_view bytes, KsStringRef *error = nullptr)
{
    // Returns the result of the write, or -100 when the open fails. After a write the stream is
    // closed whatever the result, so good bytes are in the target on return.
    Owned stream(KsWriteStreamCreateWithFile(nullptr, makeUrl(target).get()));
    if (!KsWriteStreamOpen(stream.get()))
        return -100;
    const int32_t n = KsWriteStreamWriteBytes(stream.get(), reinterpret_cast<const uint8_t *>(bytes.data()),
                                              int32_t(bytes.size()), error);
    KsWriteStreamClose(stream.get());
    return n;
}

TEST(GivenBytes, AreWrittenExactlyAndOnlyWhenTheStreamCloses)
{
    TempDir dir;
    const std::string target = dir.file("a.plist");
    spit(target, "old bytes");
    // The comment, the character reference and the two-space layout would be lost if the text were
    // parsed and written anew, so equal bytes at the end show that it was passed through as it is.
    const std::string text = "<?xml version=\"1.0\"?>\n<!-- the user's own note -->\n<plist><dict>\n"
                             "  <key>b</key><string>&#x41;</string>\n  <key>a</key><true/>\n</dict></plist>";
    Owned stream(KsWriteStreamCreateWithFile(nullptr, makeUrl(target).get()));
    ASSERT_TRUE(KsWriteStreamOpen(stream.get()));
    KsStringRef error = nullptr;
    EXPECT_EQ(KsWriteStreamWriteBytes(stream.get(), reinterpret_cast<const uint8_t *>(text.data()),
                                      int32_t(text.size()), &error),
              int32_t(text.size()));
    EXPECT_EQ(error, nullptr);
    EXPECT_EQ(slurp(target), "old bytes") << "the target is untouched until the stream closes";
    KsWriteStreamClose(stream.get());
    EXPECT_EQ(slurp(target), text);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"a.plist"}) << "no temporary file is left";

    // Writing no bytes still counts as a write: the close then empties the target, whereas a close
    // with no write at all leaves it alone.
    EXPECT_EQ(writeBytes(target, ""), 0);
    EXPECT_EQ(slurp(target), "") << "no bytes make an empty file";
}

TEST(GivenBytes, RefuseWhatCannotBeWrittenAndTouchNothing)
{
    TempDir dir;
    const std::string target = dir.file("a.plist");
    spit(target, "old bytes");
    const uint8_t byte = 'x';
    Owned closed(KsWriteStreamCreateWithFile(nullptr, makeUrl(target).get()));
    struct Case {
        KsWriteStreamRef stream;
        const uint8_t *bytes;
        int32_t count;
    };
    Owned open(KsWriteStreamCreateWithFile(nullptr, makeUrl(target).get()));
    ASSERT_TRUE(KsWriteStreamOpen(open.get()));
    Owned notAStream = makeString(target);
    // The cases are a stream never opened, no stream, an object of another kind, a negative count,
    // and no bytes for a count of 1. Each runs with and without a place for the error, since a
    // caller may leave it out.
    for (const Case &c : {Case{closed.get(), &byte, 1}, Case{nullptr, &byte, 1}, Case{notAStream.get(), &byte, 1},
                          Case{open.get(), &byte, -1}, Case{open.get(), nullptr, 1}}) {
        KsStringRef error = nullptr;
        EXPECT_LT(KsWriteStreamWriteBytes(c.stream, c.bytes, c.count, &error), 0);
        EXPECT_NE(error, nullptr) << "a refusal says why";
        KsRelease(error);
        EXPECT_LT(KsWriteStreamWriteBytes(c.stream, c.bytes, c.count, nullptr), 0);
    }
    // This stream has had only refused writes, so closing it must not empty or replace the target.
    KsWriteStreamClose(open.get());
    EXPECT_EQ(slurp(target), "old bytes");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"a.plist"});
}

TEST(GivenBytes, AFailedWriteSaysSoAndLeavesTheOldBytes)
{
    TempDir dir;
    const std::string target = dir.file("a.plist");
    spit(target, "old bytes");
    const std::string text(64 * 1024, 'x');
    int code = inChild([&] {
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = {4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        KsStringRef error = nullptr;
        const int32_t n = writeBytes(target, text, &error);
        const bool explained = error != nullptr && textOf(error) != "<no text>";
        KsRelease(error);
        // Success needs both a negative result and a message with a text of its own; either one
        // alone ends as 3.
        return n < 0 && explained ? 0 : 3;
    });
    EXPECT_EQ(code, 0) << "the write must report the failure with a reason";
    EXPECT_EQ(slurp(target), "old bytes");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"a.plist"});
}

}  // namespace

namespace {

int32_t writeTo(KsWriteStreamRef stream, std::string_view bytes)
{
    // Opening and closing are left to the caller, so that several writes can go to one stream.
    return KsWriteStreamWriteBytes(stream, reinterpret_cast<const uint8_t *>(bytes.data()), int32_t(bytes.size()),
                                   nullptr);
}

// A caller may write a text in several calls; the target takes all of them
// at the close, or none when any one failed.
TEST(GivenBytes, WrittenInTwoCallsAreReplacedTogetherOrNotAtAll)
{
    TempDir dir;
    const std::string target = dir.file("a.plist");
    spit(target, "old bytes");
    {
        Owned stream(KsWriteStreamCreateWithFile(nullptr, makeUrl(target).get()));
        ASSERT_TRUE(KsWriteStreamOpen(stream.get()));
        EXPECT_EQ(writeTo(stream.get(), "first half, "), 12);
        EXPECT_EQ(writeTo(stream.get(), "second half"), 11);
        EXPECT_EQ(slurp(target), "old bytes");
        KsWriteStreamClose(stream.get());
    }
    EXPECT_EQ(slurp(target), "first half, second half");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"a.plist"});

    spit(target, "old bytes");
    const std::string big(64 * 1024, 'x');
    int code = inChild([&] {
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = {4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        Owned stream(KsWriteStreamCreateWithFile(nullptr, makeUrl(target).get()));
        if (!KsWriteStreamOpen(stream.get()))
            return 2;
        // These 22 bytes stay under the limit, so the failure is expected from the second write.
        // The exit codes 2, 3 and 4 tell which step went wrong.
        if (writeTo(stream.get(), "a first part that fits") != 22)
            return 3;
        const int32_t n = writeTo(stream.get(), big);
        // The close must also drop the first part, although its write was accepted.
        KsWriteStreamClose(stream.get());
        return n < 0 ? 0 : 4;
    });
    EXPECT_EQ(code, 0) << "the second write must report its failure";
    EXPECT_EQ(slurp(target), "old bytes") << "a part-written text never replaces the target";
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"a.plist"});
}

}  // namespace
