/*
 * Wraps the runtime's C calls for the tests, so that texts and bytes go in and out as plain C++
 * values and created objects are held by Owned. parseXml and xmlOf work in memory, while readBytes
 * and binaryOf go through real files in a TempDir, by way of readFile and writeFile. The reading
 * helpers also check, in whatever test calls them, that a read gives either a list or an error.
 * The rest prepares folders and files, finds fixtures, and runs programs or code in a forked
 * child.
 */
#include "support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace kstest {

namespace fs = std::filesystem;

Owned makeString(const std::string &s)
{
    return Owned(KsStringCreateWithCString(nullptr, s.c_str(), KS_STRING_ENCODING_UTF8));
}

Owned makeUrl(const std::string &path)
{
    Owned s = makeString(path);
    return Owned(KsURLCreateWithFileSystemPath(nullptr, s.get(), KS_PATH_STYLE_NATIVE, 0));
}

std::string textOf(KsStringRef s)
{
    // These 65536 bytes stay below the block size of 1048576 from which the out-of-memory test
    // refuses memory; that test calls this function while the refusal is on.
    std::vector<char> buffer(1 << 16, '\0');
    if (!KsStringGetCString(s, buffer.data(), int32_t(buffer.size()), KS_STRING_ENCODING_UTF8))
        return "<no text>";
    return buffer.data();
}

Parsed parseXml(std::string_view text)
{
    Owned data(KsDataCreate(nullptr, reinterpret_cast<const uint8_t *>(text.data()), int32_t(text.size())));
    KsStringRef error = nullptr;
    Parsed p;
    p.list.reset(KsPropertyListCreateFromXMLData(nullptr, data.get(), 0, &error));
    if (error != nullptr) {
        p.error = textOf(error);
        KsRelease(error);
    }
    EXPECT_EQ(p.list == nullptr, !p.error.empty()) << "a list or an error, never both or neither";
    // Checking the text without building the list gives the same verdict,
    // in the same words, on every text a test reads.
    KsStringRef checkError = nullptr;
    const bool checked = KsPropertyListCheckXMLBytes(reinterpret_cast<const uint8_t *>(text.data()),
                                                     int32_t(text.size()), &checkError) != 0;
    EXPECT_EQ(checked, p.list != nullptr);
    EXPECT_EQ(checkError ? textOf(checkError) : std::string(), p.error);
    if (checkError != nullptr)
        KsRelease(checkError);
    return p;
}

Parsed readFile(const std::string &path)
{
    Owned url = makeUrl(path);
    Owned stream(KsReadStreamCreateWithFile(nullptr, url.get()));
    Parsed p;
    if (!stream || !KsReadStreamOpen(stream.get())) {
        p.error = "<could not open>";
        return p;
    }
    KsStringRef error = nullptr;
    int32_t format = -1;
    p.list.reset(KsPropertyListCreateFromStream(nullptr, stream.get(), 0, 2, &format, &error));
    KsReadStreamClose(stream.get());
    if (error != nullptr) {
        p.error = textOf(error);
        KsRelease(error);
    }
    if (p.list)
        p.format = format;
    EXPECT_EQ(p.list == nullptr, !p.error.empty()) << "a list or an error, never both or neither";
    return p;
}

Parsed readBytes(std::string_view bytes)
{
    // The folder is gone by the time the caller gets the list, so the list must not need its file
    // any more.
    TempDir dir;
    spit(dir.file("in.plist"), bytes);
    return readFile(dir.file("in.plist"));
}

std::string xmlOf(KsPropertyListRef list)
{
    Owned data(KsPropertyListCreateXMLData(nullptr, list));
    EXPECT_TRUE(data) << "no XML text";
    if (!data)
        return {};
    const auto *p = reinterpret_cast<const char *>(KsDataGetBytePtr(data.get()));
    return std::string(p, size_t(KsDataGetLength(data.get())));
}

int32_t writeFile(KsPropertyListRef list, const std::string &path, int32_t format)
{
    Owned url = makeUrl(path);
    Owned stream(KsWriteStreamCreateWithFile(nullptr, url.get()));
    // A failed open gives a negative number, like a refused write, so one check covers both.
    if (!stream || !KsWriteStreamOpen(stream.get()))
        return -1000;
    int32_t n = KsPropertyListWriteToStream(list, stream.get(), format, nullptr);
    // Callers read the file right after this returns, so the stream has to be closed first.
    KsWriteStreamClose(stream.get());
    return n;
}

std::string binaryOf(KsPropertyListRef list)
{
    TempDir dir;
    int32_t n = writeFile(list, dir.file("out.bplist"), KS_FORMAT_BINARY);
    EXPECT_GT(n, 0);
    std::string bytes = slurp(dir.file("out.bplist"));
    EXPECT_EQ(size_t(n), bytes.size());
    return bytes;
}

std::string slurp(const std::string &path)
{
    // A missing file gives an empty string, the same as an empty file; TempDir::entries can tell
    // the two apart.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void spit(const std::string &path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

std::string document(std::string_view body)
{
    // The header is the writer's own; take it from a list we know.
    static const std::string header = [] {
        // Everything before the root value is taken as the header, so expected texts follow the
        // writer if its header changes. The closing tag below is fixed text.
        Parsed p = parseXml("<plist><true/></plist>");
        std::string x = xmlOf(p.list.get());
        return x.substr(0, x.find("<true/>"));
    }();
    return header + std::string(body) + "</plist>\n";
}

TempDir::TempDir()
{
    std::string pattern = (fs::temp_directory_path() / "kestrune-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir()
{
    // Passing an error code keeps these calls from throwing on a file system error, which in a
    // destructor would end the program.
    std::error_code ec;
    // Undo any permission a test took away so the folder can go.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
}

std::vector<std::string> TempDir::entries() const
{
    std::vector<std::string> names;
    for (const auto &e : fs::directory_iterator(path_))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

int run(const std::vector<std::string> &argv, std::string *output)
{
    int pipefd[2];
    if (pipe(pipefd) != 0)
        return -1;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(pipefd[1], 1);
        close(pipefd[0]);
        close(pipefd[1]);
        std::vector<char *> args;
        for (const auto &a : argv)
            args.push_back(const_cast<char *>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        // Reached only when the program could not be started.
        _exit(127);
    }
    // While the parent kept this end open, read would never see the end of the output. The output
    // is read to its end before waitpid, since a child that fills the pipe waits for a reader and
    // would not exit.
    close(pipefd[1]);
    std::string out;
    char buf[65536];
    ssize_t n;
    while ((n = read(pipefd[0], buf, sizeof buf)) > 0)
        out.append(buf, size_t(n));
    close(pipefd[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (output != nullptr)
        *output = out;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The fork keeps limits and signal settings made by body out of the test process, but also its
// changes to variables and any EXPECT failure: only the low eight bits of its result come back.
// Death by a signal gives 100, so body should not return that itself. _exit skips exit handlers
// and does not flush buffers copied from the parent.
int inChild(const std::function<int()> &body)
{
    pid_t pid = fork();
    if (pid == 0)
        _exit(body());
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

std::string fixturePath(const std::string &name)
{
    return std::string(KESTRUNE_FIXTURES) + "/" + name;
}

std::vector<std::string> fixtureFiles()
{
    std::vector<std::string> files;
    for (const auto &e : fs::directory_iterator(KESTRUNE_FIXTURES))
        if (e.is_regular_file())
            files.push_back(e.path().string());
    // Sorted because directory_iterator promises no order. Scripts in the folder are listed too,
    // so callers skip what they cannot use.
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace kstest
