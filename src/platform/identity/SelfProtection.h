#pragma once

#include <optional>
#include <sys/types.h>

namespace tavelin {

// Call first thing in main(). The helper trusts the application's code only while nothing else
// can act inside it or speak in its name, so:
// 1. every descriptor inherited beyond standard input, output and error is closed, and any of
//    those three that is closed or a socket is replaced by /dev/null: a program that started
//    this one must not keep a connection open inside it that the helper would take for the
//    application's own, and the application's own connection then never lands on 0 to 2 (which
//    the helper does not count);
// 2. in secure mode (started setgid, see SecureStart.h) the process makes sure it is non-dumpable,
//    as the kernel made it at exec unless told to keep setgid programs dumpable: processes of its
//    user can then neither attach to it (ptrace) nor read or write its memory through /proc, and
//    it leaves no core file. That is what lets a root helper trust it. Outside secure mode nothing
//    stands between the process and its user (who started it as they liked), and the helper that
//    trusts it there runs as that same user, who could not read a non-dumpable process's
//    executable: it stays dumpable.
// True when both took effect.
bool protectProcessAtStart(bool secureMode);

// What decides whether one process may read another's /proc files (its executable, mappings and
// descriptors), as the kernel decides it for a reader that is not this process's tracer.
struct ProcessReadAccess
{
    // The reader: its user and group, and whether it holds CAP_SYS_PTRACE.
    uid_t readerUid = 0;
    gid_t readerGid = 0;
    bool readerMayTrace = false;
    // The process read: its real, effective and saved user and group ids, and whether it is
    // dumpable.
    uid_t uids[3] = {};
    gid_t gids[3] = {};
    bool dumpable = true;
};
// A holder of CAP_SYS_PTRACE may read; anyone else only a dumpable process whose every user and
// group id is the reader's.
bool mayReadProcess(const ProcessReadAccess& access);

// Whether the process at the other end of a connected Unix-domain socket (the helper, by the
// credentials it listened with) may read this process's running program, which the helper needs
// before it trusts anything; absent when that process cannot be looked at.
std::optional<bool> peerMayReadThisProcess(int socketFd);

} // namespace tavelin
