#pragma once

#include <string>

namespace tavelin {

// Why a file helper failed. The status is for the caller's decisions (a missing file is often
// just "nothing saved yet"); the message names the file and the system's reason, for the log or
// the user.
enum class FileStatus
{
    notFound,
    accessDenied,
    notRegularFile,
    tooLarge,
    readFailed,
    writeFailed,
};

struct FileError
{
    FileStatus status = FileStatus::readFailed;
    std::string message;
    bool operator==(const FileError&) const = default;
};

} // namespace tavelin
