#pragma once

#include <optional>
#include <sys/types.h>

namespace tavelin {

// The inode of the other end of a connected Unix-domain socket (sock_diag); absent when the
// kernel does not say.
std::optional<ino_t> peerSocketInode(int socketFd);

// Whether the process whose /proc folder is `procDirFd` has a descriptor open on the socket with
// inode `socketInode`.
bool processHoldsSocket(int procDirFd, ino_t socketInode);

} // namespace tavelin
