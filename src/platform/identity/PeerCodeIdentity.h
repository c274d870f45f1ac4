#pragma once

#include "core/Expected.h"
#include "platform/files/UniqueFd.h"
#include "platform/identity/CodeIdentity.h"
#include "platform/identity/ProcessIntegrity.h"

#include <functional>
#include <optional>
#include <sys/types.h>
#include <unistd.h>

namespace tavelin {

class ExecutableHashCache;

// The file a process runs, by device and inode.
struct ProcessImage
{
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const ProcessImage&) const = default;
};

// The process at the other end of a connection, as verified: the stand-in for the code object of
// a guest found by its audit token. It holds a pidfd and the process's /proc folder, so every
// later question is about this very process and never about another that took its pid.
class VerifiedPeer
{
public:
    VerifiedPeer(pid_t pid,
                 uid_t uid,
                 UniqueFd pidFd,
                 UniqueFd procDir,
                 CodeIdentity identity,
                 ProcessImage image,
                 GroupPolicy isRequiredGroup,
                 MappingMemo mappings);

    pid_t pid() const { return m_pid; }
    uid_t uid() const { return m_uid; }
    const CodeIdentity& identity() const { return m_identity; }

    // Whether bytes the kernel credited to `pid` (SCM_CREDENTIALS, in this process's pid
    // namespace) were sent by this process: the same pid while this process is still alive, so
    // that no other process can hold it. A forked child, or any other holder of the socket,
    // sends under a pid of its own.
    bool isSender(pid_t pid) const;
    // What can change while a process runs, checked again: still alive, still running the image
    // that was verified (a trusted program that execs another keeps its pid and its connection),
    // not traced, no new code from an untrusted file (see checkProcessIntegrity).
    [[nodiscard]] Expected<void, CodeIdentityError> recheck(uid_t trustedOwner) const;

private:
    pid_t m_pid;
    uid_t m_uid;
    UniqueFd m_pidFd;
    UniqueFd m_procDir;
    CodeIdentity m_identity;
    ProcessImage m_image;
    GroupPolicy m_isRequiredGroup;
    // Only the connection's own thread re-checks.
    mutable MappingMemo m_mappings;
};

// What process `pid` runs now; absent when it cannot be seen. One stat call, cheap enough to take
// the moment a connection is accepted: Linux keeps the pid across exec and counts no execs, so a
// process that wrote a request and then exec'd a trusted program shows up as an image that
// changed between the connection and its check.
std::optional<ProcessImage> currentProcessImage(pid_t pid);

struct PeerCheck
{
    // Besides root, the owner whose files may hold the peer's code (the user the checker runs as).
    uid_t trustedOwner = ::geteuid();
    // Hashes of executables already read; none means every check reads the whole image.
    ExecutableHashCache* hashCache = nullptr;
    // Asked with what the identity file claims, before anything costly: false ends the check with
    // requirementUnmet, so a peer that could never be trusted costs no hashing.
    std::function<bool(const CodeIdentity&)> worthVerifying;
    // The image seen when the connection was accepted; a different one now fails with
    // processChanged, and so does none (the image could not be read then: it may have been
    // another program's).
    std::optional<ProcessImage> imageAtConnection;
    // The group a peer running as neither root nor trustedOwner must hold (see
    // checkProcessIntegrity), and must have held when it connected.
    GroupPolicy isRequiredGroup;
};

// Verifies the process at the other end of a connected Unix-domain socket. The peer is found by
// its credentials (a pidfd from the socket where the kernel offers one, else SO_PEERCRED's pid);
// its identity file, read from beside its running image's path, is offered to worthVerifying;
// the process must pass checkProcessIntegrity, one that needs the group must have held it when it
// connected (the credentials the kernel recorded then), so that nothing it wrote before it became
// the program it is now can be in the connection, and it must hold its own end of the connection
// (a peer that inherited the connection from the program it was before did not open it, see
// protectProcessAtStart); its running image (/proc/<pid>/exe) is hashed and matched against the
// identity. The process is then checked again: still the same process (pidfd
// alive, same start time) running the same image, so a peer that exits, is replaced under its
// pid or execs another program meanwhile fails with processChanged. Needs root (another user's
// image and mappings). Blocking; call it from the connection's own thread.
[[nodiscard]] Expected<VerifiedPeer, CodeIdentityError> verifyPeerCodeIdentity(int socketFd,
                                                                              const PeerCheck& check = {});

} // namespace tavelin
