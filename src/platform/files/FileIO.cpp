#include "platform/files/FileIO.h"

#include <cerrno>
#include <cstdint>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavelin {

namespace {

std::string systemReason(int code)
{
    return std::error_code(code, std::generic_category()).message();
}

// Closes on scope exit; close errors matter only where the caller checks them explicitly.
class FileDescriptor
{
public:
    explicit FileDescriptor(int fd)
        : m_fd(fd)
    {
    }
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return m_fd; }
    // Closes now and reports the result: on some file systems a failed close is the only sign
    // that written data did not reach the disk.
    int closeChecked()
    {
        const int result = ::close(m_fd);
        m_fd = -1;
        return result;
    }

private:
    int m_fd;
};

int fsyncRetrying(int fd)
{
    int result = 0;
    do {
        result = ::fsync(fd);
    } while (result != 0 && errno == EINTR);
    return result;
}

std::string temporaryPrefix(const std::filesystem::path& path)
{
    return "." + path.filename().string() + ".tmp-";
}

// Both loops finish a short transfer and retry an interrupted one; a transfer of nothing is an
// error (EIO), so a caller never spins on a peer that takes no bytes.
template <typename Transfer>
bool transferAll(std::string_view bytes, Transfer transfer)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t count = transfer(bytes.data() + done, bytes.size() - done);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) {
            if (count == 0)
                errno = EIO;
            return false;
        }
        done += static_cast<std::size_t>(count);
    }
    return true;
}

} // namespace

FileError fileFailure(FileStatus status, std::string_view verb, const std::filesystem::path& path, int code)
{
    std::string message = "Could not ";
    message += verb;
    message += " \"";
    message += path.string();
    message += "\"";
    if (code != 0) {
        message += ": ";
        message += systemReason(code);
    }
    return FileError{status, std::move(message)};
}

FileStatus fileStatusForOpen(int code, FileStatus otherwise)
{
    switch (code) {
    case ENOENT:
    case ENOTDIR:
        return FileStatus::notFound;
    case EACCES:
    case EPERM:
    case EROFS:
        return FileStatus::accessDenied;
    default:
        return otherwise;
    }
}

bool sendAll(int fd, std::string_view bytes)
{
    return transferAll(bytes, [fd](const char* data, std::size_t size) { return ::send(fd, data, size, MSG_NOSIGNAL); });
}

bool writeAll(int fd, std::string_view bytes)
{
    return transferAll(bytes, [fd](const char* data, std::size_t size) { return ::write(fd, data, size); });
}

bool createPrivateFolders(const std::filesystem::path& folder, std::error_code& error)
{
    error.clear();
    std::filesystem::path made;
    for (const auto& part : folder.lexically_normal()) {
        made /= part;
        if (part.empty() || made == made.root_path())
            continue;
        if (::mkdir(made.c_str(), 0700) != 0 && errno != EEXIST) {
            error = std::error_code(errno, std::generic_category());
            return false;
        }
    }
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        error = std::make_error_code(std::errc::not_a_directory);
        return false;
    }
    return true;
}

std::size_t removeStaleTemporaryFiles(const std::filesystem::path& path, std::chrono::seconds minimumAge)
{
    namespace fs = std::filesystem;
    const std::string prefix = temporaryPrefix(path);
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    const auto latest = fs::file_time_type::clock::now() - minimumAge;
    std::size_t removed = 0;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        // mkostemp's six random characters, nothing more: never someone else's file.
        if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0)
            continue;
        std::error_code statError;
        if (!it->is_regular_file(statError) || it->is_symlink(statError))
            continue;
        const auto changed = it->last_write_time(statError);
        if (statError || changed > latest)
            continue;
        if (::unlink(it->path().c_str()) == 0)
            ++removed;
    }
    return removed;
}

Expected<void, FileError> writeFileAtomically(const std::filesystem::path& path, std::string_view bytes)
{
    return writeFileAtomically(path,
                               [bytes](const std::function<bool(std::string_view)>& write) { return write(bytes); });
}

Expected<void, FileError> writeFileAtomically(const std::filesystem::path& path, const FileContentsProducer& produce)
{
    if (!path.has_filename())
        return makeUnexpected(fileFailure(FileStatus::writeFailed, "write", path, EISDIR));
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");

    // A hidden name in the same folder: rename is atomic only within one file system, and a
    // leftover from a crash does not look like a real file.
    const std::string pattern = (folder / (temporaryPrefix(path) + "XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        const int code = errno;
        return makeUnexpected(fileFailure(fileStatusForOpen(code, FileStatus::writeFailed), "write", path, code));
    }
    FileDescriptor file(fd);
    const std::filesystem::path temporary(name.data());

    auto abandon = [&](int code) {
        if (file.get() >= 0)
            file.closeChecked();
        ::unlink(temporary.c_str());
        return makeUnexpected(fileFailure(FileStatus::writeFailed, "write", path, code));
    };

    // mkostemp creates 0600; a file being replaced keeps the permissions its owner gave it.
    struct stat existing
    {
    };
    if (::stat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
        if (::fchmod(file.get(), existing.st_mode & 07777) != 0)
            return abandon(errno);
    }
    bool written = true;
    int writeError = 0;
    const bool whole = produce([&](std::string_view piece) {
        if (written && !writeAll(file.get(), piece)) {
            written = false;
            writeError = errno;
        }
        return written;
    });
    if (!written)
        return abandon(writeError);
    if (!whole)
        return abandon(ECANCELED);
    if (fsyncRetrying(file.get()) != 0)
        return abandon(errno);
    if (file.closeChecked() != 0)
        return abandon(errno);
    if (::rename(temporary.c_str(), path.c_str()) != 0)
        return abandon(errno);

    // The rename itself lives in the folder; without this a power loss can bring back the old
    // name. File systems that cannot sync a folder say EINVAL, which leaves nothing to do.
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0)
        return makeUnexpected(fileFailure(FileStatus::writeFailed, "flush the folder of", path, errno));
    FileDescriptor folderFile(folderFd);
    if (fsyncRetrying(folderFile.get()) != 0 && errno != EINVAL)
        return makeUnexpected(fileFailure(FileStatus::writeFailed, "flush the folder of", path, errno));
    return {};
}

Expected<std::string, FileError> readFileBounded(const std::filesystem::path& path, std::size_t maxBytes)
{
    // O_NONBLOCK so that a pipe or device planted at the path cannot stall the caller before the
    // type check below; it changes nothing for regular files.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        const int code = errno;
        return makeUnexpected(fileFailure(fileStatusForOpen(code, FileStatus::readFailed), "read", path, code));
    }
    FileDescriptor file(fd);

    struct stat info
    {
    };
    if (::fstat(file.get(), &info) != 0)
        return makeUnexpected(fileFailure(FileStatus::readFailed, "read", path, errno));
    if (!S_ISREG(info.st_mode))
        return makeUnexpected(FileError{FileStatus::notRegularFile, "\"" + path.string() + "\" is not a regular file"});
    if (info.st_size < 0 || static_cast<std::uintmax_t>(info.st_size) > maxBytes)
        return makeUnexpected(FileError{FileStatus::tooLarge, "\"" + path.string() + "\" is larger than " +
                                                                  std::to_string(maxBytes) + " bytes"});

    std::string contents;
    contents.reserve(static_cast<std::size_t>(info.st_size));
    char chunk[65536];
    for (;;) {
        const ssize_t count = ::read(file.get(), chunk, sizeof chunk);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return makeUnexpected(fileFailure(FileStatus::readFailed, "read", path, errno));
        }
        if (count == 0)
            break;
        // The size checked above may be stale (or zero, as for files under /proc).
        if (static_cast<std::size_t>(count) > maxBytes - contents.size())
            return makeUnexpected(FileError{FileStatus::tooLarge, "\"" + path.string() + "\" is larger than " +
                                                                      std::to_string(maxBytes) + " bytes"});
        contents.append(chunk, static_cast<std::size_t>(count));
    }
    return contents;
}

} // namespace tavelin
