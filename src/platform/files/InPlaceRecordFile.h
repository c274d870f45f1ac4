#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/Expected.h"
#include "platform/files/FileError.h"

namespace tavelin {

// A short record in a file of one fixed size, overwritten in place: once the file exists at its
// size, a write reuses the blocks it already holds, so a full disk cannot refuse it (as it refuses
// the new file of an atomic replace). A power loss in the middle of a write can leave a mix of the
// old and new bytes: callers check what they read. Blocking; thread-safe (no shared state).
class InPlaceRecordFile
{
public:
    InPlaceRecordFile(std::filesystem::path path, std::size_t size);

    // The file's bytes when it holds exactly `size` of them; notFound when there is none,
    // readFailed when its size is another.
    [[nodiscard]] Expected<std::string, FileError> read() const;
    // Stores `record` (at most `size` bytes) padded with spaces to the size, creating the file
    // private to the user (0600) with its space reserved when there is none, and flushes it to
    // disk. The folder must exist; a symbolic link at the path is refused, not followed.
    [[nodiscard]] Expected<void, FileError> write(std::string_view record) const;
    // Removes the file, so that a record that could not be written is not read later.
    void remove() const;

    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
    std::size_t m_size;
};

} // namespace tavelin
