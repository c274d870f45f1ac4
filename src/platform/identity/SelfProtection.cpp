#include "platform/identity/SelfProtection.h"

#include <linux/close_range.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace tavelin {

bool protectProcessAtStart()
{
    // Through syscall(): this C library predates its close_range() wrapper.
    const bool closed = ::syscall(SYS_close_range, 3U, ~0U, 0U) == 0;
    return closed && ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0 && ::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) == 0;
}

} // namespace tavelin
