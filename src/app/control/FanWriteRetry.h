#pragma once

#include <map>
#include <utility>

#include "app/model/Fan.h"
#include "platform/runtime/Clock.h"

namespace tavelin {

// Back-off of fans whose command keeps failing: retried at once, then after 5, 10, 20, 40 and
// then every 60 s; the user is told once per run of failures, on the first failure a minute or
// more after the run began. Monotonic times, so a wall clock set back stalls no retry. A plain
// value on the main queue.
struct FanWriteRetry
{
    struct State
    {
        MonoTime since;
        int attempts = 0;
        MonoTime retryAt;
        bool alerted = false;
        bool logged = false;
        bool operator==(const State&) const = default;
    };

    std::map<FanId, State> fans;

    bool operator==(const FanWriteRetry&) const = default;

    // Records one failure of `fan` at `at`; returns the failures in a row and whether to alert now.
    std::pair<int, bool> failed(FanId fan, MonoTime at);
    // True once per run of failures of `fan` (the first time it is asked): what is logged once.
    bool firstReport(FanId fan);
    // The delay after the n-th failure in a row.
    static Seconds delayAfter(int attempts);
};

} // namespace tavelin
