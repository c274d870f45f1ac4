#include "platform/identity/SelfProtection.h"

#include <fcntl.h>
#include <initializer_list>
#include <linux/close_range.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace tavelin {

namespace {

// A standard descriptor that is closed or a socket becomes /dev/null: the helper never counts a
// socket on 0 to 2 as one this process opened, so this process's own connection must not land
// there, and an inherited one must not stay.
bool settleStandardDescriptor(int fd)
{
    struct stat info {};
    if (::fstat(fd, &info) == 0 && !S_ISSOCK(info.st_mode))
        return true;
    const int null = ::open("/dev/null", O_RDWR);
    if (null < 0)
        return false;
    if (null == fd)
        return true;
    const bool moved = ::dup2(null, fd) == fd;
    ::close(null);
    return moved;
}

} // namespace

bool protectProcessAtStart()
{
    // Through syscall(): this C library predates its close_range() wrapper.
    const bool closed = ::syscall(SYS_close_range, 3U, ~0U, 0U) == 0;
    bool settled = true;
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
        settled = settleStandardDescriptor(fd) && settled;
    return closed && settled && ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0 && ::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) == 0;
}

} // namespace tavelin
