#include "platform/identity/SelfProtection.h"

#include <sys/prctl.h>

namespace tavelin {

bool makeProcessNonDumpable()
{
    return ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0 && ::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) == 0;
}

} // namespace tavelin
