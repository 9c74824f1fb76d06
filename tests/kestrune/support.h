// Helpers for driving the runtime through its C interface, as a program would.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Kestrune.h"

namespace kstest {

struct Releaser {
    void operator()(KsObject *o) const { KsRelease(o); }
};
using Owned = std::unique_ptr<KsObject, Releaser>;

struct Parsed {
    Owned list;
    std::string error;     // empty when the list was read
    int32_t format = -1;   // as reported by the stream reader
};

Owned makeString(const std::string &s);
Owned makeUrl(const std::string &path);
std::string textOf(KsStringRef s);

// Parses XML text with KsPropertyListCreateFromXMLData.
Parsed parseXml(std::string_view text);
// Reads a file with a read stream and KsPropertyListCreateFromStream.
Parsed readFile(const std::string &path);
// Writes bytes to a scratch file and reads them through a stream.
Parsed readBytes(std::string_view bytes);

// The XML text of a list (KsPropertyListCreateXMLData); fails the test when null.
std::string xmlOf(KsPropertyListRef list);
// Writes a list to a file through a write stream; returns the result code.
int32_t writeFile(KsPropertyListRef list, const std::string &path, int32_t format);
// The binary form of a list, written through a stream to a scratch file.
std::string binaryOf(KsPropertyListRef list);

std::string slurp(const std::string &path);
void spit(const std::string &path, std::string_view bytes);

// The standard text of a document whose root value is given as its XML lines
// (each ending in a newline), as the writer produces it.
std::string document(std::string_view body);

// A fresh folder under the temporary directory, removed with its contents.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    const std::string &path() const { return path_; }
    std::string file(const std::string &name) const { return path_ + "/" + name; }
    std::vector<std::string> entries() const;

private:
    std::string path_;
};

// Runs a program with arguments; returns its exit status and collects its
// standard output.
int run(const std::vector<std::string> &argv, std::string *output = nullptr);

// Runs body in a child process and returns its exit code (100 when it did
// not exit): a limit on file size set there makes writes fail as they do on
// a full disk, without touching the test's own process.
int inChild(const std::function<int()> &body);

// Where the fixtures live (set by CMake).
std::string fixturePath(const std::string &name);
std::vector<std::string> fixtureFiles();

}  // namespace kstest
