/*
 * Ties a connected Unix-domain socket to a process by inode number. peerSocketInode asks the
 * kernel over netlink for the inode at the other end of a descriptor, and processHoldsSocket looks
 * for such a number among the links in a process's fd folder. They share no state, so a caller can
 * pass the result of the first to the second. Failures come back as no inode or false, so an
 * unreadable folder looks the same as a socket not held.
 */
#include "platform/identity/SocketOwnership.h"

#include "platform/files/UniqueFd.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/sock_diag.h>
#include <linux/unix_diag.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavelin {

std::optional<ino_t> peerSocketInode(int socketFd)
{
    struct stat own {};
    if (::fstat(socketFd, &own) != 0 || !S_ISSOCK(own.st_mode))
        return std::nullopt;
    UniqueFd netlink(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG));
    if (!netlink.valid())
        return std::nullopt;

    struct
    {
        nlmsghdr header;
        unix_diag_req request;
    } query {};
    query.header.nlmsg_len = sizeof(query);
    query.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    // Without NLM_F_DUMP the kernel looks up the one socket named by inode instead of listing them
    // all.
    query.header.nlmsg_flags = NLM_F_REQUEST;
    query.request.sdiag_family = AF_UNIX;
    query.request.udiag_states = ~0U;
    query.request.udiag_ino = static_cast<__u32>(own.st_ino);
    query.request.udiag_show = UDIAG_SHOW_PEER;
    // All ones in both words means no cookie, so the kernel matches on the inode alone.
    query.request.udiag_cookie[0] = ~0U;
    query.request.udiag_cookie[1] = ~0U;
    sockaddr_nl kernel {};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(netlink.get(), &query, sizeof(query), 0, reinterpret_cast<const sockaddr*>(&kernel), sizeof(kernel))
        != static_cast<ssize_t>(sizeof(query)))
        return std::nullopt;

    alignas(nlmsghdr) std::array<char, 8192> reply {};
    ssize_t got = -1;
    do {
        got = ::recv(netlink.get(), reply.data(), reply.size(), 0);
    } while (got < 0 && errno == EINTR);
    if (got <= 0)
        return std::nullopt;
    // NLMSG_NEXT subtracts from this as it advances, so it must be a variable of its own.
    auto length = static_cast<unsigned int>(got);
    for (auto* message = reinterpret_cast<nlmsghdr*>(reply.data()); NLMSG_OK(message, length);
         message = NLMSG_NEXT(message, length)) {
        if (message->nlmsg_type != SOCK_DIAG_BY_FAMILY)
            return std::nullopt;
        auto* diag = reinterpret_cast<unix_diag_msg*>(reinterpret_cast<char*>(message) + NLMSG_HDRLEN);
        if (diag->udiag_ino != own.st_ino)
            continue;
        // Bytes left for attributes: a 40-byte message less the 16-byte header and the 16-byte
        // unix_diag_msg leaves 8, one attribute holding a 4-byte inode.
        auto attributesLength = static_cast<int>(message->nlmsg_len - NLMSG_LENGTH(sizeof(*diag)));
        for (auto* attribute = reinterpret_cast<rtattr*>(diag + 1); RTA_OK(attribute, attributesLength);
             attribute = RTA_NEXT(attribute, attributesLength)) {
            if (attribute->rta_type == UNIX_DIAG_PEER && RTA_PAYLOAD(attribute) >= sizeof(__u32)) {
                __u32 peer = 0;
                std::memcpy(&peer, RTA_DATA(attribute), sizeof(peer));
                return peer == 0 ? std::nullopt : std::optional<ino_t>(peer);
            }
        }
    }
    return std::nullopt;
}

bool processHoldsSocket(int procDirFd, ino_t socketInode)
{
    const int fdDirFd = ::openat(procDirFd, "fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fdDirFd < 0)
        return false;
    // On success the stream owns fdDirFd, so closedir() closes both; only the failure path closes
    // it by hand.
    DIR* entries = ::fdopendir(fdDirFd);
    if (entries == nullptr) {
        ::close(fdDirFd);
        return false;
    }
    const std::string wanted = "socket:[" + std::to_string(socketInode) + "]";
    bool found = false;
    // readlinkat() adds no terminator, hence the comparison by length. The longest wanted text is
    // 29 characters, so a link cut off at 64 cannot match.
    std::array<char, 64> target {};
    while (const dirent* entry = ::readdir(entries)) {
        // Standard input, output and error are inherited, and protectProcessAtStart leaves them
        // open: a socket there may be one the program before an exec connected and wrote into.
        if (entry->d_name[0] == '.' || std::strcmp(entry->d_name, "0") == 0 || std::strcmp(entry->d_name, "1") == 0
            || std::strcmp(entry->d_name, "2") == 0)
            continue;
        const ssize_t length = ::readlinkat(fdDirFd, entry->d_name, target.data(), target.size());
        if (length > 0 && static_cast<std::size_t>(length) == wanted.size()
            && std::memcmp(target.data(), wanted.data(), wanted.size()) == 0) {
            found = true;
            break;
        }
    }
    ::closedir(entries);
    return found;
}

} // namespace tavelin
