#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "core/Expected.h"
#include "platform/files/FileError.h"

namespace tavelin {

// Reading and writing whole user files safely. Both are blocking and thread-safe (no shared
// state); call them off the main queue when the file may be large or the disk slow.

// Replaces the file at `path` with `bytes`, all or nothing: the bytes go to a temporary file in
// the same folder, which is flushed to disk, renamed over `path` and the folder flushed, so after
// a crash or power loss `path` holds either the old contents or the new ones, never a mix. The
// folder must exist. An existing file keeps its permission bits; a new one is private to the user
// (0600). A symbolic link at `path` is replaced, not followed. On failure the temporary file is
// removed and `path` is untouched (status writeFailed, or accessDenied / notFound for the folder),
// except when only the final flush of the folder fails: the new contents are then in place but
// may not survive a power loss, and that is reported as writeFailed too.
[[nodiscard]] Expected<void, FileError> writeFileAtomically(const std::filesystem::path& path, std::string_view bytes);
// The same with contents made piece by piece, so that a large file never sits whole in memory:
// `produce` hands each piece to `write` (false once writing failed, and it should stop then) and
// returns whether the contents are whole; when not, nothing replaces the file (writeFailed).
using FileContentsProducer = std::function<bool(const std::function<bool(std::string_view)>& write)>;
[[nodiscard]] Expected<void, FileError> writeFileAtomically(const std::filesystem::path& path,
                                                            const FileContentsProducer& produce);

// Removes the temporary files of writeFileAtomically(path, …) that a write killed midway left
// beside `path` (".<name>.tmp-XXXXXX", regular files only) and that were last changed at least
// `minimumAge` ago: a younger one may belong to a write still under way in another process.
// Best effort; returns how many were removed.
std::size_t removeStaleTemporaryFiles(const std::filesystem::path& path, std::chrono::seconds minimumAge);

// Creates `folder` and every missing folder above it, each private to the user (0700, as the
// base-directory rules ask of the folders they name; a umask such as 002 would otherwise leave
// them writable by the group). Folders that exist keep their mode. True when `folder` is a folder
// afterwards; else false with `error` set.
bool createPrivateFolders(const std::filesystem::path& folder, std::error_code& error);

// Writes every byte of `bytes` to `fd`, repeating write() after a partial write or an interrupt.
// False when a call fails, with errno set (EIO when a call wrote nothing).
[[nodiscard]] bool writeAll(int fd, std::string_view bytes);

// Sends every byte of `bytes` on the socket `fd` the same way. A peer that went away fails the
// send (MSG_NOSIGNAL) instead of raising SIGPIPE, which would end the process.
[[nodiscard]] bool sendAll(int fd, std::string_view bytes);

// The whole contents of the regular file at `path`, at most `maxBytes` long. A larger file is
// refused with tooLarge without being read (and a file that grows past the bound while being
// read is refused too), so hostile or runaway files cannot exhaust memory. Follows symbolic
// links; refuses folders, devices and pipes (notRegularFile) without blocking on them.
[[nodiscard]] Expected<std::string, FileError> readFileBounded(const std::filesystem::path& path, std::size_t maxBytes);

// The error of a failed step on `path`: "Could not <verb> "<path>"", and the system's reason
// for `code` unless it is 0.
FileError fileFailure(FileStatus status, std::string_view verb, const std::filesystem::path& path, int code);
// The status of an open() that failed with `code`: notFound, accessDenied, else `otherwise`.
FileStatus fileStatusForOpen(int code, FileStatus otherwise);

} // namespace tavelin
