#pragma once

#include <optional>
#include <sys/types.h>

namespace tavelin {

// The inode of the other end of a connected Unix-domain socket (sock_diag); absent when the
// kernel does not say.
std::optional<ino_t> peerSocketInode(int socketFd);

// Whether the process whose /proc folder is `procDirFd` has a descriptor from 3 up open on the
// socket with inode `socketInode` (0 to 2 are inherited, see protectProcessAtStart).
bool processHoldsSocket(int procDirFd, ino_t socketInode);

} // namespace tavelin
