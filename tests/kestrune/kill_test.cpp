// A save killed at any moment leaves the old file or the new one, never a
// mixture, and no stray file: a child process writes a large list and is
// killed at random points, a bounded number of times for each way of
// saving.
#include <gtest/gtest.h>

#include <chrono>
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
};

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
    for (int round = 0; round < kRounds; ++round) {
        s.reset();
        // One kill in each slice of the save's time, a little past its end
        // too, so that every step of it is met.
        const uint64_t slice = uint64_t(full.count()) * 11 / 10 / kRounds + 1;
        const auto at = std::chrono::microseconds(uint64_t(round) * slice + random() % slice);
        saveInChild(s.save, at);
        const std::string now = slurp(s.target);
        std::vector<std::string> copies;
        std::error_code ec;
        for (const auto &e : fs::directory_iterator(recovery, ec)) {
            copies.push_back(e.path().string());
            EXPECT_TRUE(slurp(e.path().string()) == s.oldText) << "a recovery copy is always whole";
        }
        if (now == s.oldText)
            ++tally.old;
        else if (now == s.newText)
            ++tally.fresh;
        else if (!copies.empty())
            ++tally.fromCopy;
        else
            ADD_FAILURE() << "round " << round << ", killed after " << at.count() << " us: the target holds "
                          << now.size() << " bytes that are neither the old text nor the new";
        for (const std::string &c : copies)
            fs::remove(c);
        for (const auto &e : fs::directory_iterator(s.folder)) {
            const std::string name = e.path().filename().string();
            if (std::find(s.expectedEntries.begin(), s.expectedEntries.end(), name) != s.expectedEntries.end())
                continue;
            if (isPendingName(name, fs::path(s.target).filename().string()))
                ++tally.strays;
            else
                ADD_FAILURE() << "round " << round << " left " << name;
        }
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
    const Tally t = killRepeatedly(s);
    EXPECT_EQ(t.strays, 0) << "the text is copied from a file that never has a name";
    EXPECT_EQ(fs::hard_link_count(s.target), 2u);
    std::cout << "hard-linked, " << kRounds << " kills: " << t << "\n";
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
    const Tally t = killRepeatedly(s);
    EXPECT_EQ(t.strays, 0) << "a folder that takes no file gets none";
    chmod(s.folder.c_str(), 0755);
    std::cout << "in place, " << kRounds << " kills: " << t << "\n";
}

}  // namespace
