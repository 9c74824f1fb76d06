/*
 * Reads a file's size and time as one stamp: if either read fails, the result keeps its defaults,
 * exists false included, so a half-read file never counts as present.
 */
#include "FileStamp.h"

#include <filesystem>
#include <system_error>

CFileStamp CFileStamp::Of(const QString &path)
{
    CFileStamp stamp;
    if (path.isEmpty())
        return stamp;
    const std::filesystem::path file = path.toStdU16String();
    std::error_code error;
    const auto time = std::filesystem::last_write_time(file, error);
    if (error)
        return stamp;
    const auto size = std::filesystem::file_size(file, error);
    if (error)
        return stamp;
    stamp.exists = true;
    stamp.size = size;
    stamp.modified = std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count();
    return stamp;
}
