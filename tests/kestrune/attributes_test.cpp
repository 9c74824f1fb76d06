// A save keeps what the file carries beside its bytes: its access control
// list and its extended attributes survive the replacement by a new file,
// and where they cannot be carried over the file is written over instead
// or, if even that is impossible, left as it was.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "support.h"

using namespace kstest;

namespace {

std::string aclOf(const std::string &path)
{
    std::string out;
    EXPECT_EQ(run({"getfacl", "--omit-header", "--absolute-names", path}, &out), 0);
    return out;
}

std::string attribute(const std::string &path, const char *name)
{
    char value[256];
    const ssize_t n = lgetxattr(path.c_str(), name, value, sizeof value);
    return n < 0 ? std::string("<none>") : std::string(value, size_t(n));
}

ino_t inodeOf(const std::string &path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

Owned newList()
{
    Parsed p = parseXml("<plist><dict><key>k</key><string>new</string></dict></plist>");
    EXPECT_TRUE(p.list) << p.error;
    return std::move(p.list);
}

// A file capability: only a privileged writer may put one on a file.
bool setCapability(const std::string &path)
{
    const uint32_t capability[5] = {0x02000000u, 1u << 10, 0, 0, 0};  // v2, cap_net_bind_service
    return setxattr(path.c_str(), "security.capability", capability, sizeof capability, 0) == 0;
}

}  // namespace

TEST(SaveAttributes, TheAccessListAndUserAttributesSurviveTheReplacement)
{
    TempDir dir;
    const std::string target = dir.file("a.plist");
    spit(target, "<plist><string>old</string></plist>");
    // Readable by all but the one user the list names.
    chmod(dir.path().c_str(), 0755);
    chmod(target.c_str(), 0644);
    ASSERT_EQ(run({"setfacl", "-m", "u:nobody:---,g:nogroup:r--", target}), 0);
    ASSERT_EQ(setxattr(target.c_str(), "user.note", "kept", 4, 0), 0);
    ASSERT_EQ(setxattr(target.c_str(), "user.empty", "", 0, 0), 0);
    const std::string acl = aclOf(target);
    ASSERT_NE(acl.find("user:nobody:---"), std::string::npos) << acl;
    const ino_t before = inodeOf(target);

    Owned list = newList();
    ASSERT_GT(writeFile(list.get(), target, KS_FORMAT_XML), 0);
    EXPECT_NE(inodeOf(target), before) << "a file without other names is replaced";
    EXPECT_EQ(aclOf(target), acl);
    EXPECT_EQ(attribute(target, "user.note"), "kept");
    EXPECT_EQ(attribute(target, "user.empty"), "");
    struct stat st {};
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    EXPECT_EQ(slurp(target), xmlOf(list.get()));

    // The list denies the user nobody: still so after the save.
    std::string out;
    EXPECT_NE(run({"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "/bin/sh", "-c",
                   "exec cat \"$0\" 2>/dev/null", target},
                  &out),
              0);
    EXPECT_EQ(out, "");
}

TEST(SaveAttributes, AFileWithoutAnAccessListGetsNoneFromItsFoldersDefault)
{
    TempDir dir;
    const std::string folder = dir.file("shared");
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    const std::string target = folder + "/a.plist";
    spit(target, "<plist><string>old</string></plist>");
    chmod(target.c_str(), 0600);
    // Set on the folder after the file was made: the file has no list.
    ASSERT_EQ(run({"setfacl", "-d", "-m", "u:nobody:rwx", folder}), 0);
    const std::string acl = aclOf(target);
    ASSERT_EQ(acl.find("nobody"), std::string::npos) << acl;

    Owned list = newList();
    ASSERT_GT(writeFile(list.get(), target, KS_FORMAT_XML), 0);
    EXPECT_EQ(aclOf(target), acl) << "the new file must not open up to whom the folder's default names";
    struct stat st {};
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST(SaveAttributes, WhatTheNewFileCannotTakeIsKeptByWritingOverTheFileOrTheFileIsLeft)
{
    // A writer without privileges cannot put a file capability on its new
    // file. A file it may read is written over in place, keeping its other
    // attributes and its inode; one it may not read (no recovery copy can
    // be made) is left as it was.
    struct Case {
        mode_t mode;
        bool written;
    };
    for (const Case &c : {Case{0644, true}, Case{0200, false}}) {
        SCOPED_TRACE(c.mode);
        TempDir dir;
        const std::string target = dir.file("a.plist");
        const std::string old = "<plist><string>old text, longer than the new text by far</string></plist>";
        spit(target, old);
        ASSERT_EQ(setxattr(target.c_str(), "user.note", "kept", 4, 0), 0);
        ASSERT_TRUE(setCapability(target));
        struct passwd *nobody = getpwnam("nobody");
        ASSERT_NE(nobody, nullptr);
        chmod(dir.path().c_str(), 0777);
        ASSERT_EQ(chown(target.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
        ASSERT_EQ(chmod(target.c_str(), c.mode), 0);
        ASSERT_TRUE(setCapability(target)) << "chown clears a capability; set it again";
        const ino_t before = inodeOf(target);
        const std::string cache = dir.file("cache");

        Owned list = newList();
        const int code = inChild([&] {
            if (setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0)
                return 90;
            setenv("XDG_CACHE_HOME", cache.c_str(), 1);
            Owned stream(KsWriteStreamCreateWithFile(nullptr, makeUrl(target).get()));
            if (!KsWriteStreamOpen(stream.get()))
                return 2;
            KsStringRef error = nullptr;
            const int32_t n = KsPropertyListWriteToStream(list.get(), stream.get(), KS_FORMAT_XML, &error);
            KsWriteStreamClose(stream.get());
            const std::string message = error ? textOf(error) : std::string();
            if (error)
                KsRelease(error);
            if (n > 0)
                return 0;
            return message.find("extended attributes") != std::string::npos &&
                           message.find("left as it was") != std::string::npos
                       ? 10
                       : 11;
        });
        ASSERT_NE(code, 90) << "could not drop privileges";
        EXPECT_EQ(code, c.written ? 0 : 10);
        EXPECT_EQ(inodeOf(target), before) << "never replaced by a file without the attributes";
        EXPECT_EQ(attribute(target, "user.note"), "kept");
        chmod(target.c_str(), 0644);
        EXPECT_EQ(slurp(target), c.written ? xmlOf(list.get()) : old);
    }
}
