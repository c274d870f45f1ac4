#pragma once

#include "core/Expected.h"
#include "platform/identity/CodeIdentity.h"

namespace tavelin {

// The verified code identity of the process at the other end of a connected Unix-domain socket:
// the stand-in for asking the Security framework for a guest's code by its audit token. The peer
// is found by its credentials (a pidfd from the socket where the kernel offers one, else
// SO_PEERCRED's pid), its running image is hashed through /proc/<pid>/exe, and its identity file
// is read from beside the image's path. The process is then checked again: still the same process
// (pidfd alive, same start time) running the same image (same device and inode), so a peer that
// exits, is replaced under its pid, or execs another program meanwhile fails with processChanged.
// Needs the rights to read another user's /proc/<pid>/exe (root, in the helper). Blocking; call it
// from the connection's own thread.
[[nodiscard]] Expected<CodeIdentity, CodeIdentityError> verifyPeerCodeIdentity(int socketFd);

} // namespace tavelin
