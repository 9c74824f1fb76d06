// File access behind the read and write streams.
#pragma once

#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <sys/types.h>

#include "buffer.h"
#include "pending_file.h"
#include "pieces.h"

namespace kestrune {

// The most bytes a list may be read from: lengths are int32_t.
inline constexpr size_t kMaxInput = INT32_MAX;

// The bytes read from a file, kept valid by their owner.
struct FileBytes {
    std::string_view text;
    std::shared_ptr<const void> owner;  // null when nothing could be read
};

class FileReader {
public:
    // anyKind also reads pipes and character devices, as they come: only
    // for tests of a stream whose size is not known beforehand.
    explicit FileReader(std::string path, bool anyKind = false) : path_(std::move(path)), anyKind_(anyKind) {}
    ~FileReader() { close(); }
    FileReader(const FileReader &) = delete;
    FileReader &operator=(const FileReader &) = delete;

    // Opens a regular file or a block device, never waiting: a FIFO without
    // a writer, a socket or a terminal is refused at once, and so is a
    // device of endless bytes. False, with why() saying so, otherwise.
    bool open();
    void close();
    bool isOpen() const { return fd_ >= 0; }
    // Why the last open failed, in a sentence.
    const std::string &why() const { return why_; }

    // The first bytes of what is left, at most n, without reading past them.
    std::string peek(size_t n) const;
    // Whether what is left is known to be more than cap bytes, when read
    // whole (limit 0): read() then refuses it without reading.
    bool exceedsCap(size_t limit, size_t cap = kMaxInput) const;

    // Reads what is left of the file, at most limit bytes when limit > 0.
    // More than cap bytes is refused with a message, at once where the size
    // is known beforehand, else as soon as the reading passes it (a file
    // that grows, or says it has no size); the buffer then never holds more
    // than cap + 1 bytes. cap is for tests. A large regular file is mapped
    // rather than copied.
    FileBytes read(size_t limit, std::string &error, size_t cap = kMaxInput);

private:
    std::string path_;
    bool anyKind_ = false;
    int fd_ = -1;
    std::string why_;
};

// Replaces a file only once its new contents are safely on disk; see
// KsWriteStreamOpen in Kestrune.h for the whole contract.
class AtomicFileWriter {
public:
    explicit AtomicFileWriter(std::string path) : path_(std::move(path)) {}
    ~AtomicFileWriter() { discard(); }
    AtomicFileWriter(const AtomicFileWriter &) = delete;
    AtomicFileWriter &operator=(const AtomicFileWriter &) = delete;

    // allowNameless false never uses nameless temporary files, as on a file
    // system without them (for tests).
    bool open(bool allowNameless = true);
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
    // Temporary: a pending file replaces the target at close, carrying its
    // extended attributes (or, for a target with other hard links or
    // attributes that cannot be carried, is copied into it once complete).
    // InPlace: the folder takes no new file; the target is written over.
    // Device: a pipe or device, written as it is.
    enum class Mode { Closed, Temporary, InPlace, Device };

    // The temporary file holds a complete text: make it ready to replace
    // the target, or copy it into a hard-linked target.
    bool complete(std::string &error);
    // Writes over the target, first keeping its old bytes in a recovery
    // copy; write puts the new bytes in, and newSize and newHash are the
    // length and hash (ContentHash) of what the target holds after it.
    bool overwrite(const std::function<bool(int fd)> &write, size_t newSize, uint64_t newHash, std::string &error);
    bool fail(std::string &error, std::string message);
    void discard();

    std::string path_;     // as given
    std::string target_;   // after following symbolic links
    PendingFile pending_;
    Mode mode_ = Mode::Closed;
    int fd_ = -1;          // the target itself, when it exists
    // Temporary, but the text goes into the target once complete: it has
    // other hard links, or attributes the new file could not take.
    bool writeOver_ = false;
    bool readable_ = false;  // fd_ may be read, as writing over it needs
    bool written_ = false;
    bool failed_ = false;
    bool opened_ = false;
    size_t offset_ = 0;
    // What the target's replacement gets once it is complete.
    mode_t fileMode_ = 0;
    bool keepOwner_ = false;
    uid_t owner_ = 0;
    gid_t group_ = 0;
};

}  // namespace kestrune
