#pragma once
// What a file on disk is at one moment, enough to tell that another
// program has written it since: its size and its modification time to the
// nanosecond, and whether it is there at all.
#include <QString>

#include <cstdint>

struct CFileStamp {
    bool exists = false;
    std::uintmax_t size = 0;
    std::int64_t modified = 0;  // nanoseconds of the file system's clock

    static CFileStamp Of(const QString &path);
    bool operator==(const CFileStamp &) const = default;
};
