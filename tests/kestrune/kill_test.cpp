// A save killed at any moment leaves the old file or the new one, never a
// mixture, and no stray file: a child process writes a large list and is
// killed at random points, a bounded number of times for each way of
// saving.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <csignal>
#include <filesystem>
#include <functional>
#include <iostream>
#include <pwd.h>
#include <random>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support.h"

using namespace kstest;
namespace fs = std::filesystem;

namespace {

constexpr int kRounds = 14;
// Writing over a file is where a kill can leave a mixture: more of them.
constexpr int kWriteOverRounds = 48;
constexpr int kTouchedRounds = 24;

Owned listOf(const std::string &xml)
{
    Parsed p = parseXml(xml);
    EXPECT_TRUE(p.list) << p.error;
    return std::move(p.list);
}

Owned largeList(const std::string &word, int entries)
{
    std::string body = "<plist><array>";
    for (int k = 0; k < entries; ++k)
        body += "<string>" + word + " " + std::to_string(k) + " with text to make the list long</string>";
    return listOf(body + "</array></plist>");
}

// Runs save in a child and kills it after the given time (or lets it end
// when that is negative); returns how long the child ran.
std::chrono::microseconds saveInChild(const std::function<int()> &save, std::chrono::microseconds killAfter)
{
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0)
        _exit(save());
    if (killAfter.count() >= 0) {
        usleep(useconds_t(killAfter.count()));
        kill(pid, SIGKILL);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
}

// Runs save in a child and kills it as soon as the start of target no
// longer reads as before: in the middle of writing over it, as often as
// not.
void saveInChildUntilTouched(const std::function<int()> &save, const std::string &target)
{
    const int fd = open(target.c_str(), O_RDONLY | O_CLOEXEC);
    char before[4096], now[4096];
    const ssize_t n = fd >= 0 ? pread(fd, before, sizeof before, 0) : -1;
    pid_t pid = fork();
    if (pid == 0)
        _exit(save());
    int status = 0;
    while (n > 0 && waitpid(pid, &status, WNOHANG) == 0) {
        if (pread(fd, now, size_t(n), 0) != n || std::memcmp(before, now, size_t(n)) != 0) {
            kill(pid, SIGKILL);
            break;
        }
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    if (fd >= 0)
        close(fd);
}

bool isPendingName(const std::string &name, const std::string &target)
{
    const std::string prefix = "." + target + ".ks-";
    return name.size() == prefix.size() + 10 && name.compare(0, prefix.size(), prefix) == 0 &&
           name.compare(name.size() - 4, 4, ".tmp") == 0;
}

struct Tally {
    int old = 0, fresh = 0, fromCopy = 0, strays = 0;
};

std::ostream &operator<<(std::ostream &o, const Tally &t)
{
    return o << t.old << " old, " << t.fresh << " new, " << t.fromCopy << " half-written with the old bytes in "
             << "a recovery copy, " << t.strays << " with a temporary name left for the next save to remove";
}

// The rounds for one way of saving. reset puts the old contents back;
// save runs in the child; whole says whether a half-written target may be
// accepted because a recovery copy holds the old bytes.
struct Scenario {
    std::string folder, target, cache;
    std::string oldText, newText;
    std::function<void()> reset;
    std::function<int()> save;
    std::vector<std::string> expectedEntries;
    int rounds = kRounds;
};

// The copy the next open of the target is offered, as the user whose
// cache holds the copies; empty for none.
std::string offeredCopy(const Scenario &s)
{
    setenv("XDG_CACHE_HOME", s.cache.c_str(), 1);
    Owned copy(KsRecoveryCopyCreateForFile(nullptr, makeUrl(s.target).get()));
    unsetenv("XDG_CACHE_HOME");
    return copy ? textOf(copy.get()) : std::string();
}

Tally killRepeatedly(const Scenario &s)
{
    Tally tally;
    s.reset();
    // One uncut save, to learn how long a save takes.
    const auto full = saveInChild(s.save, std::chrono::microseconds(-1));
    // Compared whole: a diff of megabytes of text is no use to anyone.
    EXPECT_TRUE(slurp(s.target) == s.newText) << "the uncut save";
    std::mt19937_64 random(20240607);
    const std::string recovery = s.cache + "/kestrune/recovery";
    const auto judge = [&](int round, const std::string &when) {
        const std::string now = slurp(s.target);
        const std::string copyName = fs::path(s.target).filename().string();
        std::error_code ec;
        for (const auto &e : fs::directory_iterator(recovery, ec)) {
            if (fs::exists(e.path() / copyName)) {
                EXPECT_TRUE(slurp((e.path() / copyName).string()) == s.oldText) << "a recovery copy is always whole";
            }
        }
        // What the next open of the file is offered.
        const std::string offered = offeredCopy(s);
        if (now == s.oldText || now == s.newText) {
            ++(now == s.oldText ? tally.old : tally.fresh);
            EXPECT_EQ(offered, "") << "round " << round << ": a whole file needs no copy";
        } else if (!offered.empty()) {
            ++tally.fromCopy;
            EXPECT_TRUE(slurp(offered) == s.oldText) << "the copy offered holds the old text";
            setenv("XDG_CACHE_HOME", s.cache.c_str(), 1);
            EXPECT_TRUE(KsRecoveryCopyRemove(makeString(offered).get()));
            unsetenv("XDG_CACHE_HOME");
        } else {
            ADD_FAILURE() << "round " << round << ", killed " << when << ": the target holds "
                          << now.size() << " bytes that are neither the old text nor the new, and no copy is offered";
        }
        // Nothing piles up: a copy is offered, or it is gone.
        if (fs::exists(recovery))
            for (const auto &e : fs::recursive_directory_iterator(recovery))
                ADD_FAILURE() << "round " << round << " left " << e.path().string();
        if (fs::exists(recovery))
            for (const auto &e : fs::directory_iterator(recovery))
                fs::remove_all(e.path());
        for (const auto &e : fs::directory_iterator(s.folder)) {
            const std::string name = e.path().filename().string();
            if (std::find(s.expectedEntries.begin(), s.expectedEntries.end(), name) != s.expectedEntries.end())
                continue;
            if (isPendingName(name, fs::path(s.target).filename().string()))
                ++tally.strays;
            else
                ADD_FAILURE() << "round " << round << " left " << name;
        }
    };
    // Writing over a file is also killed the moment the file starts to
    // change, where a mixture is likeliest.
    const int touched = s.rounds > kRounds ? kTouchedRounds : 0;
    for (int round = 0; round < s.rounds + touched; ++round) {
        s.reset();
        if (round >= s.rounds) {
            saveInChildUntilTouched(s.save, s.target);
            judge(round, "when the file began to change");
            continue;
        }
        // One kill in each slice of the save's time, a little past its end
        // too; with more rounds, the second half falls in the last part of
        // the save, where the file itself is written.
        const bool late = s.rounds > kRounds && round >= s.rounds / 2;
        const int slices = late ? s.rounds - s.rounds / 2 : (s.rounds > kRounds ? s.rounds / 2 : s.rounds);
        const uint64_t span = uint64_t(full.count()) * (late ? 5 : 11) / 10;
        const uint64_t from = late ? uint64_t(full.count()) * 6 / 10 : 0;
        const uint64_t slice = span / uint64_t(slices) + 1;
        const int k = late ? round - s.rounds / 2 : round;
        const auto at = std::chrono::microseconds(from + uint64_t(k) * slice + random() % slice);
        saveInChild(s.save, at);
        judge(round, "after " + std::to_string(at.count()) + " us");
    }
    // The next save removes what the kills left.
    s.reset();
    saveInChild(s.save, std::chrono::microseconds(-1));
    EXPECT_TRUE(slurp(s.target) == s.newText);
    std::vector<std::string> entries;
    for (const auto &e : fs::directory_iterator(s.folder))
        entries.push_back(e.path().filename().string());
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, s.expectedEntries);
    return tally;
}

struct Lists {
    Owned before = largeList("before", 40000);
    Owned after = largeList("after", 120000);
    std::string oldText = xmlOf(before.get());
    std::string newText = xmlOf(after.get());
};

int saveAsXml(KsPropertyListRef list, const std::string &target)
{
    return writeFile(list, target, KS_FORMAT_XML) > 0 ? 0 : 1;
}

TEST(KilledSave, ReplacingLeavesTheOldOrTheNewFileAndNothingElse)
{
    Lists lists;
    TempDir dir;
    Scenario s;
    s.folder = dir.path();
    s.target = dir.file("a.plist");
    s.cache = dir.file("unused");
    s.oldText = lists.oldText;
    s.newText = lists.newText;
    s.reset = [&] { spit(s.target, s.oldText); };
    s.save = [&] { return saveAsXml(lists.after.get(), s.target); };
    s.expectedEntries = {"a.plist"};
    const Tally t = killRepeatedly(s);
    EXPECT_EQ(t.fromCopy, 0) << "replacing never writes over the target";
    std::cout << "replacing, " << kRounds << " kills: " << t << "\n";
}

TEST(KilledSave, AHardLinkedFileIsWholeOrHasARecoveryCopy)
{
    Lists lists;
    TempDir dir;
    Scenario s;
    s.folder = dir.file("files");
    fs::create_directory(s.folder);
    s.target = s.folder + "/a.plist";
    s.cache = dir.file("cache");
    s.oldText = lists.oldText;
    s.newText = lists.newText;
    s.reset = [&] {
        spit(s.target, s.oldText);
        if (!fs::exists(s.folder + "/b.plist"))
            fs::create_hard_link(s.target, s.folder + "/b.plist");
    };
    s.save = [&] {
        setenv("XDG_CACHE_HOME", s.cache.c_str(), 1);
        return saveAsXml(lists.after.get(), s.target);
    };
    s.expectedEntries = {"a.plist", "b.plist"};
    s.rounds = kWriteOverRounds;
    const Tally t = killRepeatedly(s);
    EXPECT_EQ(t.strays, 0) << "the text is copied from a file that never has a name";
    EXPECT_GT(t.fromCopy, 0) << "no kill met the file half-written: the offer was not tried";
    EXPECT_EQ(fs::hard_link_count(s.target), 2u);
    std::cout << "hard-linked, " << s.rounds + kTouchedRounds << " kills: " << t << "\n";
}

TEST(KilledSave, WritingInPlaceLeavesAWholeFileOrARecoveryCopy)
{
    Lists lists;
    TempDir dir;
    Scenario s;
    s.folder = dir.file("locked");
    fs::create_directory(s.folder);
    chmod(dir.path().c_str(), 0755);
    s.target = s.folder + "/a.plist";
    s.cache = dir.file("cache");
    fs::create_directory(s.cache);
    s.oldText = lists.oldText;
    s.newText = lists.newText;
    const struct passwd *nobody = getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    const bool root = geteuid() == 0;
    s.reset = [&] {
        chmod(s.folder.c_str(), 0755);
        spit(s.target, s.oldText);
        if (root) {
            // Permissions bind root only through another user.
            ASSERT_EQ(chown(s.target.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
            ASSERT_EQ(chown(s.folder.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
            ASSERT_EQ(chown(s.cache.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
        }
        chmod(s.folder.c_str(), 0555);
    };
    s.save = [&] {
        if (root && (setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0))
            return 90;
        setenv("XDG_CACHE_HOME", s.cache.c_str(), 1);
        return saveAsXml(lists.after.get(), s.target);
    };
    s.expectedEntries = {"a.plist"};
    s.rounds = kWriteOverRounds;
    const Tally t = killRepeatedly(s);
    EXPECT_EQ(t.strays, 0) << "a folder that takes no file gets none";
    EXPECT_GT(t.fromCopy, 0) << "no kill met the file half-written: the offer was not tried";
    chmod(s.folder.c_str(), 0755);
    std::cout << "in place, " << s.rounds + kTouchedRounds << " kills: " << t << "\n";
}

}  // namespace
