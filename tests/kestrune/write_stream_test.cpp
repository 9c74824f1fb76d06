// Writing never destroys a file: the target changes only by an atomic
// replacement after a complete write, and keeps its mode and links.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support.h"

using namespace kstest;

namespace {

Owned listOf(const std::string &xml)
{
    Parsed p = parseXml(xml);
    EXPECT_TRUE(p.list) << p.error;
    return std::move(p.list);
}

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
    int code = inChild([&] {
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = {4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        Owned stream(KsWriteStreamCreateWithFile(nullptr, makeUrl(target).get()));
        if (!KsWriteStreamOpen(stream.get()))
            return 2;
        int32_t n = KsPropertyListWriteToStream(list.get(), stream.get(), KS_FORMAT_XML, nullptr);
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
    mode_t old = umask(027);
    EXPECT_GT(writeFile(list.get(), dir.file("new.plist"), KS_FORMAT_XML), 0);
    umask(old);
    EXPECT_EQ(modeOf(dir.file("new.plist")), 0640u);

    spit(dir.file("kept.plist"), "x");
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
    ASSERT_EQ(symlink("real/target.plist", dir.file("link.plist").c_str()), 0);
    ASSERT_EQ(symlink("link.plist", dir.file("link2.plist").c_str()), 0);
    Owned list = listOf("<plist><integer>7</integer></plist>");
    EXPECT_GT(writeFile(list.get(), dir.file("link2.plist"), KS_FORMAT_XML), 0);

    struct stat st;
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
            if (nobody == nullptr || setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0)
                return 90;
        }
        return body();
    });
}

void giveAway(const std::string &path)
{
    if (geteuid() != 0)
        return;
    struct passwd *nobody = getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    ASSERT_EQ(chown(path.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
}

TEST(AtomicWrite, AFolderWithoutRoomForNewFilesIsWrittenInPlace)
{
    TempDir dir;
    ASSERT_EQ(mkdir(dir.file("locked").c_str(), 0755), 0);
    const std::string target = dir.file("locked/a.plist");
    spit(target, "old contents that are longer than the new ones will be, by far, really");
    chmod(target.c_str(), 0644);
    giveAway(target);
    giveAway(dir.file("locked"));
    chmod(dir.file("locked").c_str(), 0555);
    chmod(dir.path().c_str(), 0755);
    Owned list = listOf("<plist><integer>1</integer></plist>");
    int code = asUnprivileged([&] {
        Owned stream(KsWriteStreamCreateWithFile(nullptr, makeUrl(target).get()));
        if (!KsWriteStreamOpen(stream.get()))
            return 2;
        int32_t n = KsPropertyListWriteToStream(list.get(), stream.get(), KS_FORMAT_XML, nullptr);
        KsWriteStreamClose(stream.get());
        return n > 0 ? 0 : 3;
    });
    ASSERT_NE(code, 90) << "could not drop privileges";
    EXPECT_EQ(code, 0);
    EXPECT_EQ(slurp(target), xmlOf(list.get())) << "the old tail must be cut off";
    chmod(dir.file("locked").c_str(), 0755);
}

TEST(AtomicWrite, AReadOnlyFileIsNotReplacedEvenInAWritableFolder)
{
    TempDir dir;
    ASSERT_EQ(mkdir(dir.file("open").c_str(), 0777), 0);
    chmod(dir.file("open").c_str(), 0777);
    chmod(dir.path().c_str(), 0755);
    const std::string target = dir.file("open/a.plist");
    spit(target, "protected");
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
    EXPECT_TRUE(S_ISCHR(st.st_mode));
}

}  // namespace
