// What the streams do that the C interface cannot show: the input cap on a
// pipe, and saving on a file system without nameless temporary files.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "streams.h"

using namespace kestrune;
namespace fs = std::filesystem;

namespace {

// Reads what a writer thread sends through a pipe, with the given cap.
std::shared_ptr<Buffer> readPipe(size_t bytes, size_t cap, std::string &error)
{
    int fds[2];
    if (pipe(fds) != 0)
        return nullptr;
    std::thread writer([&] {
        std::string chunk(4096, '<');
        for (size_t sent = 0; sent < bytes;) {
            const size_t n = std::min(chunk.size(), bytes - sent);
            if (::write(fds[1], chunk.data(), n) != ssize_t(n))
                break;
            sent += n;
        }
        close(fds[1]);
    });
    FileReader reader("/dev/fd/" + std::to_string(fds[0]), true);
    std::shared_ptr<Buffer> got;
    if (reader.open())
        got = reader.read(0, error, cap);
    reader.close();
    close(fds[0]);
    writer.join();
    return got;
}

TEST(InputCap, APipeIsReadUpToTheCapAndRefusedPastIt)
{
    std::string error;
    auto exact = readPipe(100000, 100000, error);
    ASSERT_TRUE(exact) << error;
    EXPECT_EQ(exact->size(), 100000u);

    error.clear();
    auto over = readPipe(100001, 100000, error);
    EXPECT_FALSE(over);
    EXPECT_EQ(error, "The file is too large: a property list is read from at most 100000 bytes.");
}

struct Folder {
    fs::path path = fs::temp_directory_path() / ("kestrune-named-" + std::to_string(getpid()));
    Folder() { fs::create_directories(path); }
    ~Folder() { fs::remove_all(path); }
    std::vector<std::string> entries() const
    {
        std::vector<std::string> names;
        for (const auto &e : fs::directory_iterator(path))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

bool save(const std::string &target, const std::string &text)
{
    AtomicFileWriter file(target);
    std::string error;
    if (!file.open(false) || !file.write(text.data(), text.size(), error))
        return false;
    file.close();
    return true;
}

TEST(NamedTemporaryFiles, AKilledSaveLeavesAHiddenFileThatTheNextSaveRemoves)
{
    Folder folder;
    const std::string target = (folder.path / "a.plist").string();
    std::ofstream(target) << "old";
    pid_t pid = fork();
    if (pid == 0) {
        // Stops for good halfway: the hidden file has part of the text.
        AtomicFileWriter file(target);
        std::string error;
        if (file.open(false) && file.write("new, part", 9, error))
            raise(SIGKILL);
        _exit(1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    std::vector<std::string> left = folder.entries();
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0].substr(0, 12), ".a.plist.ks-");
    std::string before;
    std::getline(std::ifstream(target), before);
    EXPECT_EQ(before, "old");

    ASSERT_TRUE(save(target, "new"));
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"a.plist"});
    std::string now;
    std::getline(std::ifstream(target), now);
    EXPECT_EQ(now, "new");
}

TEST(NamedTemporaryFiles, AFileBeingWrittenByAnotherSaveIsLeftAlone)
{
    Folder folder;
    const std::string target = (folder.path / "a.plist").string();
    AtomicFileWriter first(target);
    ASSERT_TRUE(first.open(false));
    ASSERT_EQ(folder.entries().size(), 1u) << "the first save's hidden file";
    ASSERT_TRUE(save(target, "second"));
    std::string error;
    ASSERT_TRUE(first.write("first", 5, error)) << error;
    first.close();
    std::string now;
    std::getline(std::ifstream(target), now);
    EXPECT_EQ(now, "first") << "the first save's file survived the second save's clean-up";
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"a.plist"});
}

}  // namespace
