// What the streams do that the C interface cannot show: the input cap on a
// pipe, large files read in place from any offset, and saving on a file system without nameless temporary files.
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
FileBytes readPipe(size_t bytes, size_t cap, std::string &error)
{
    int fds[2];
    if (pipe(fds) != 0)
        return {};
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
    FileBytes got;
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
    ASSERT_TRUE(exact.owner) << error;
    EXPECT_EQ(exact.text.size(), 100000u);

    error.clear();
    auto over = readPipe(100001, 100000, error);
    EXPECT_FALSE(over.owner);
    EXPECT_EQ(error, "The file is too large: a property list is read from at most 100000 bytes.");
}

// A large file is seen through a map: every byte from where the stream
// stands, with or without a limit, from offsets that are not on a page, and
// still there once the stream is closed and the file gone.
TEST(LargeInput, IsReadWholeFromWhereTheStreamStands)
{
    const fs::path path = fs::temp_directory_path() / ("kestrune-large-" + std::to_string(getpid()));
    std::string text(size_t(3) << 20, '\0');
    for (size_t k = 0; k < text.size(); ++k)
        text[k] = char('a' + (k * 7 + k / 4099) % 26);
    text += "tail";
    std::ofstream(path, std::ios::binary) << text;

    struct Case {
        size_t limit, expectFirst;
    } cases[] = {{0, text.size()}, {(size_t(2) << 20) + 7, (size_t(2) << 20) + 7}, {text.size() + 10, text.size()}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.limit);
        FileReader reader(path.string());
        ASSERT_TRUE(reader.open());
        std::string error;
        FileBytes first = reader.read(c.limit, error);
        ASSERT_TRUE(first.owner) << error;
        EXPECT_TRUE(first.text == std::string_view(text).substr(0, c.expectFirst));
        // The rest, from an offset inside a page.
        FileBytes rest = reader.read(0, error);
        ASSERT_TRUE(rest.owner) << error;
        EXPECT_TRUE(rest.text == std::string_view(text).substr(c.expectFirst));
        reader.close();
        fs::remove(path);
        EXPECT_EQ(first.text.substr(first.text.size() - 4), std::string_view(text).substr(c.expectFirst - 4, 4));
        std::ofstream(path, std::ios::binary) << text;
    }
    fs::remove(path);
}

struct Folder {
    // The process id keeps test programs running at the same time out of each other's folder.
    fs::path path = fs::temp_directory_path() / ("kestrune-named-" + std::to_string(getpid()));
    Folder() { fs::create_directories(path); }
    ~Folder() { fs::remove_all(path); }
    std::vector<std::string> entries() const
    {
        std::vector<std::string> names;
        for (const auto &e : fs::directory_iterator(path))
            names.push_back(e.path().filename().string());
        // Directory order is unspecified, so the names are sorted to make the comparisons below
        // repeatable.
        std::sort(names.begin(), names.end());
        return names;
    }
};

bool save(const std::string &target, const std::string &text)
{
    AtomicFileWriter file(target);
    std::string error;
    // Passing false makes the writer use a named hidden file, which the tests below can see beside
    // the target.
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
        // SIGKILL cannot be caught, so no destructor or close runs and the hidden file stays as a
        // crash would leave it.
        if (file.open(false) && file.write("new, part", 9, error))
            raise(SIGKILL);
        // Reached only when opening or writing failed; the parent then sees a normal exit and its
        // signal check fails.
        _exit(1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    std::vector<std::string> left = folder.entries();
    ASSERT_EQ(left.size(), 2u);
    // A dot sorts before a letter, so the hidden file comes first and the target second.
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
    // The second save runs from start to end while the first is still open, so its clean-up meets
    // a hidden file that is in use.
    ASSERT_TRUE(save(target, "second"));
    std::string error;
    ASSERT_TRUE(first.write("first", 5, error)) << error;
    // The first save closes last, so its text replaces what the second had put in the target.
    first.close();
    std::string now;
    std::getline(std::ifstream(target), now);
    EXPECT_EQ(now, "first") << "the first save's file survived the second save's clean-up";
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"a.plist"});
}

}  // namespace
