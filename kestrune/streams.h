// File access behind the read and write streams.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "buffer.h"
#include "pieces.h"

namespace kestrune {

class FileReader {
public:
    explicit FileReader(std::string path) : path_(std::move(path)) {}
    ~FileReader() { close(); }
    FileReader(const FileReader &) = delete;
    FileReader &operator=(const FileReader &) = delete;

    bool open();
    void close();
    bool isOpen() const { return fd_ >= 0; }

    // Reads what is left of the file, at most limit bytes when limit > 0.
    std::shared_ptr<Buffer> read(size_t limit, std::string &error);

private:
    std::string path_;
    int fd_ = -1;
};

// Replaces a file only once its new contents are safely on disk; see
// KsWriteStreamOpen in Kestrune.h for the whole contract.
class AtomicFileWriter {
public:
    explicit AtomicFileWriter(std::string path) : path_(std::move(path)) {}
    ~AtomicFileWriter() { discard(); }
    AtomicFileWriter(const AtomicFileWriter &) = delete;
    AtomicFileWriter &operator=(const AtomicFileWriter &) = delete;

    bool open();
    bool isOpen() const { return mode_ != Mode::Closed; }
    // Appends bytes. After a failure nothing more is written and close()
    // leaves the target as it was.
    bool write(const char *bytes, size_t n, std::string &error);

    // Whether writeInPieces() can be used: only a temporary file may take
    // a text before the whole of it exists.
    bool takesPieces() const { return mode_ == Mode::Temporary && !failed_; }
    // Appends a text that produce delivers in pieces, from several threads
    // if it likes, and that reaches the disk while it is being produced.
    // produce returns false to refuse (length then means nothing): the file
    // is as before and the result is Refused. Any write failure is Failed,
    // with the same rule as write().
    enum class Produced { Written, Refused, Failed };
    using Producer = std::function<bool(PieceSink &, size_t &length)>;
    Produced writeInPieces(const Producer &produce, size_t &length, std::string &error);

    void close();

private:
    enum class Mode { Closed, Temporary, InPlace };

    void discard();

    std::string path_;     // as given
    std::string target_;   // after following symbolic links
    std::string temp_;
    Mode mode_ = Mode::Closed;
    int fd_ = -1;
    bool written_ = false;
    bool failed_ = false;
    bool opened_ = false;
    size_t offset_ = 0;
};

}  // namespace kestrune
