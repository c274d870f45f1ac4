#include "platform/identity/PeerCodeIdentity.h"

#include "platform/identity/ExecutableHashCache.h"
#include "platform/identity/ProcessIntegrity.h"
#include "platform/identity/SocketOwnership.h"
#include "platform/linux/ProcessTable.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace tavelin {

namespace {

// SO_PEERPIDFD (Linux 6.5): a pidfd for the process that connected, immune to pid reuse. The C
// library headers of this distribution predate it.
constexpr int peerPidFdOption = 77;

// Small /proc texts: stat and fdinfo are well under this.
constexpr std::size_t maxSmallProcText = 64 * 1024;

// The start time of /proc/<pid>/stat, read by the one parser of that text (the command name
// before it may hold blanks and parentheses).
std::optional<std::uint64_t> startTimeAt(int procDirFd)
{
    const auto stat = readProcText(procDirFd, "stat", maxSmallProcText);
    const auto entry = stat ? ProcessTable::parseStat(*stat) : std::nullopt;
    if (!entry)
        return std::nullopt;
    return entry->startTicks;
}

// The pid a pidfd stands for, from its fdinfo; absent once the process is gone.
std::optional<pid_t> pidOfPidFd(int pidFd)
{
    const std::string name = "/proc/self/fdinfo/" + std::to_string(pidFd);
    const auto info = readProcText(AT_FDCWD, name.c_str(), maxSmallProcText);
    const auto pid = info ? procPidField(*info, "Pid") : std::nullopt;
    if (!pid || *pid <= 0)
        return std::nullopt;
    return pid;
}

// Called through syscall(): this C library's <sys/pidfd.h> lacks C linkage for C++.
int openPidFd(pid_t pid)
{
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0U));
}

bool alive(int pidFd)
{
    return ::syscall(SYS_pidfd_send_signal, pidFd, 0, nullptr, 0U) == 0;
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

VerifiedPeer::VerifiedPeer(pid_t pid,
                           uid_t uid,
                           UniqueFd pidFd,
                           UniqueFd procDir,
                           CodeIdentity identity,
                           ProcessImage image,
                           GroupPolicy isRequiredGroup,
                           MappingMemo mappings)
    : m_pid(pid)
    , m_uid(uid)
    , m_pidFd(std::move(pidFd))
    , m_procDir(std::move(procDir))
    , m_identity(std::move(identity))
    , m_image(image)
    , m_isRequiredGroup(std::move(isRequiredGroup))
    , m_mappings(std::move(mappings))
{
}

bool VerifiedPeer::isSender(pid_t pid) const
{
    return pid == m_pid && alive(m_pidFd.get());
}

Expected<void, CodeIdentityError> VerifiedPeer::recheck(uid_t trustedOwner) const
{
    struct stat image {};
    if (!alive(m_pidFd.get()) || ::fstatat(m_procDir.get(), "exe", &image, 0) != 0
        || !(ProcessImage {image.st_dev, image.st_ino} == m_image))
        return makeUnexpected(CodeIdentityError::processChanged);
    // The mappings are looked at again only when the maps text changed (a library loaded or
    // unloaded since), and then only the files not already found trusted.
    return checkProcessIntegrity(m_procDir.get(), trustedOwner, m_isRequiredGroup, &m_mappings);
}

std::optional<ProcessImage> currentProcessImage(pid_t pid)
{
    const std::string path = "/proc/" + std::to_string(pid) + "/exe";
    struct stat info {};
    if (pid <= 0 || ::stat(path.c_str(), &info) != 0)
        return std::nullopt;
    return ProcessImage {info.st_dev, info.st_ino};
}

Expected<VerifiedPeer, CodeIdentityError> verifyPeerCodeIdentity(int socketFd, const PeerCheck& check)
{
    struct ucred credentials {};
    socklen_t length = sizeof(credentials);
    if (::getsockopt(socketFd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 || credentials.pid <= 0)
        return makeUnexpected(CodeIdentityError::imageUnreadable);

    int rawPidFd = -1;
    length = sizeof(rawPidFd);
    if (::getsockopt(socketFd, SOL_SOCKET, peerPidFdOption, &rawPidFd, &length) != 0)
        rawPidFd = openPidFd(credentials.pid);
    UniqueFd pidFd(rawPidFd);
    if (!pidFd.valid() || pidOfPidFd(pidFd.get()) != credentials.pid)
        return makeUnexpected(CodeIdentityError::processChanged);

    // A /proc/<pid> directory descriptor keeps naming the process it was opened for; checking the
    // pidfd after opening it proves the pid was not reused in between.
    const std::string procPath = "/proc/" + std::to_string(credentials.pid);
    UniqueFd procDir(::open(procPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!procDir.valid() || !alive(pidFd.get()))
        return makeUnexpected(CodeIdentityError::processChanged);
    const auto startTime = startTimeAt(procDir.get());
    if (!startTime)
        return makeUnexpected(CodeIdentityError::processChanged);

    const UniqueFd image(::openat(procDir.get(), "exe", O_RDONLY | O_CLOEXEC));
    struct stat imageInfo {};
    if (!image.valid() || ::fstat(image.get(), &imageInfo) != 0 || !S_ISREG(imageInfo.st_mode))
        return makeUnexpected(CodeIdentityError::imageUnreadable);
    if (!check.imageAtConnection || !(*check.imageAtConnection == ProcessImage {imageInfo.st_dev, imageInfo.st_ino}))
        return makeUnexpected(CodeIdentityError::processChanged);
    std::array<char, 4096> linkBuffer {};
    const ssize_t linkLength = ::readlinkat(procDir.get(), "exe", linkBuffer.data(), linkBuffer.size());
    if (linkLength <= 0 || static_cast<std::size_t>(linkLength) >= linkBuffer.size())
        return makeUnexpected(CodeIdentityError::imageUnreadable);
    const std::string imagePath(linkBuffer.data(), static_cast<std::size_t>(linkLength));

    // Cheapest first: the identity file's claims, then the process's state, and only then the
    // image's bytes, so a peer that can never be trusted costs no read of its executable.
    auto identity = readCodeIdentityFile(imagePath + std::string(codeIdentitySuffix));
    if (!identity)
        return makeUnexpected(identity.error());
    if (check.worthVerifying && !check.worthVerifying(*identity))
        return makeUnexpected(CodeIdentityError::requirementUnmet);
    MappingMemo mappings;
    if (auto intact = checkProcessIntegrity(procDir.get(), check.trustedOwner, check.isRequiredGroup, &mappings);
        !intact)
        return makeUnexpected(intact.error());
    // SO_PEERCRED holds the effective group the peer had when it connected. A process may connect
    // and write without the group (traced at exec, the kernel withholds it) and then exec the
    // setgid program again, untraced: the same pid and file, now with the group, and its bytes
    // still in the connection.
    if (credentials.uid != 0 && credentials.uid != check.trustedOwner
        && (!check.isRequiredGroup || !check.isRequiredGroup(credentials.gid)))
        return makeUnexpected(CodeIdentityError::groupNotHeldAtConnection);
    // A process that has closed what it inherited (the application does so first thing,
    // protectProcessAtStart) and holds its end of this connection now opened the connection
    // itself, and no other program it was before can have written into it. For another user's
    // process the group it held when it connected shows that its program connected; for one of the
    // user a non-root helper runs as, nothing needs showing: that user could drive the helper and
    // the SMC itself.
    const auto peerEnd = peerSocketInode(socketFd);
    if (!peerEnd || !processHoldsSocket(procDir.get(), *peerEnd))
        return makeUnexpected(CodeIdentityError::foreignConnection);

    const auto hash = check.hashCache ? check.hashCache->hashOf(image.get(), imageInfo)
                                      : sha256HexOfDescriptor(image.get(), maxExecutableBytes);
    if (!hash)
        return makeUnexpected(CodeIdentityError::imageUnreadable);

    // Everything read above must still describe the process now.
    struct stat imageNow {};
    if (!alive(pidFd.get()) || startTimeAt(procDir.get()) != startTime
        || ::fstatat(procDir.get(), "exe", &imageNow, 0) != 0 || !sameFile(imageNow, imageInfo))
        return makeUnexpected(CodeIdentityError::processChanged);

    auto verified = verifyCodeIdentity(*identity, *hash);
    if (!verified)
        return makeUnexpected(verified.error());
    return VerifiedPeer(credentials.pid, credentials.uid, std::move(pidFd), std::move(procDir), std::move(*verified),
                        ProcessImage {imageInfo.st_dev, imageInfo.st_ino}, check.isRequiredGroup,
                        std::move(mappings));
}

} // namespace tavelin
