/*
 * Keeps one fixed-size record in a file, padding it with spaces when it is written and demanding
 * the exact size when it is read. Both paths open the file without following a link, check the
 * type on the open descriptor, then loop over positioned transfers until the whole size is done.
 * write() brings a shorter or longer file to that size, which read() depends on.
 */
#include "platform/files/InPlaceRecordFile.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files/FileIO.h"
#include "platform/files/UniqueFd.h"

namespace tavelin {

namespace {

// The record is opened without following a link, which a link fails with ELOOP.
FileStatus statusFor(int code, FileStatus otherwise)
{
    // Without this case a link would get the caller's general status, since fileStatusForOpen()
    // does not know ELOOP.
    return code == ELOOP ? FileStatus::notRegularFile : fileStatusForOpen(code, otherwise);
}

} // namespace

InPlaceRecordFile::InPlaceRecordFile(std::filesystem::path path, std::size_t size)
    : m_path(std::move(path))
    , m_size(size)
{
}

Expected<std::string, FileError> InPlaceRecordFile::read() const
{
    // O_NONBLOCK: a pipe planted at the path cannot stall the caller before the type check.
    UniqueFd file(::open(m_path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
    if (!file.valid()) {
        // Saved first, because building the message may change errno.
        const int code = errno;
        return makeUnexpected(fileFailure(statusFor(code, FileStatus::readFailed), "read", m_path, code));
    }
    struct stat info
    {
    };
    if (::fstat(file.get(), &info) != 0)
        return makeUnexpected(fileFailure(FileStatus::readFailed, "read", m_path, errno));
    if (!S_ISREG(info.st_mode))
        return makeUnexpected(
            FileError{FileStatus::notRegularFile, "\"" + m_path.string() + "\" is not a regular file"});
    if (info.st_size < 0 || static_cast<std::size_t>(info.st_size) != m_size)
        return makeUnexpected(FileError{FileStatus::readFailed, "\"" + m_path.string() + "\" is not a record"});
    std::string bytes(m_size, '\0');
    std::size_t done = 0;
    while (done < m_size) {
        const ssize_t count = ::pread(file.get(), bytes.data() + done, m_size - done, static_cast<off_t>(done));
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return makeUnexpected(fileFailure(FileStatus::readFailed, "read", m_path, errno));
        // The file shrank after the size check; without this exit the loop would spin at the end
        // of the file.
        if (count == 0)
            return makeUnexpected(FileError{FileStatus::readFailed, "\"" + m_path.string() + "\" is not a record"});
        done += static_cast<std::size_t>(count);
    }
    return bytes;
}

Expected<void, FileError> InPlaceRecordFile::write(std::string_view record) const
{
    // Refused before the file is opened, so a record that is too long leaves the stored one as it
    // was.
    if (record.size() > m_size)
        return makeUnexpected(FileError{FileStatus::tooLarge, "A record for \"" + m_path.string() + "\" is too long"});
    std::string bytes(record);
    // With a size of 8, "ab" is stored followed by six spaces, and read() hands those spaces back
    // too.
    bytes.resize(m_size, ' ');

    // Never O_TRUNC: giving the blocks back would make the next write need them again.
    UniqueFd file(::open(m_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0600));
    if (!file.valid()) {
        const int code = errno;
        return makeUnexpected(fileFailure(statusFor(code, FileStatus::writeFailed), "write", m_path, code));
    }
    struct stat info
    {
    };
    if (::fstat(file.get(), &info) != 0)
        return makeUnexpected(fileFailure(FileStatus::writeFailed, "write", m_path, errno));
    if (!S_ISREG(info.st_mode))
        return makeUnexpected(
            FileError{FileStatus::notRegularFile, "\"" + m_path.string() + "\" is not a regular file"});
    // A new file has size 0 and takes this branch. posix_fallocate() returns its error code
    // instead of setting errno, hence the separate variable.
    if (info.st_size < static_cast<off_t>(m_size)) {
        // Takes the blocks now, while there is room: later writes only overwrite them.
        if (const int code = ::posix_fallocate(file.get(), 0, static_cast<off_t>(m_size)); code != 0)
            return makeUnexpected(fileFailure(FileStatus::writeFailed, "write", m_path, code));
    }
    std::size_t done = 0;
    while (done < m_size) {
        const ssize_t count = ::pwrite(file.get(), bytes.data() + done, m_size - done, static_cast<off_t>(done));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return makeUnexpected(fileFailure(FileStatus::writeFailed, "write", m_path, count < 0 ? errno : EIO));
        done += static_cast<std::size_t>(count);
    }
    // info holds the size from before the write. A longer file is cut down after its start is
    // overwritten, or read() would refuse it for its size.
    if (info.st_size > static_cast<off_t>(m_size) && ::ftruncate(file.get(), static_cast<off_t>(m_size)) != 0)
        return makeUnexpected(fileFailure(FileStatus::writeFailed, "write", m_path, errno));
    // Comes last so that it covers the bytes and any change of size.
    if (::fdatasync(file.get()) != 0)
        return makeUnexpected(fileFailure(FileStatus::writeFailed, "write", m_path, errno));
    return {};
}

void InPlaceRecordFile::remove() const
{
    ::unlink(m_path.c_str());
}

} // namespace tavelin
