/*
 * Works out the growing wait for a fan whose command keeps failing and decides when to alert and
 * log; a run lasts as long as the fan's entry in fans.
 */
#include "app/control/FanWriteRetry.h"

#include <algorithm>
#include <chrono>
#include <limits>

namespace tavelin {

Seconds FanWriteRetry::delayAfter(int attempts)
{
    if (attempts <= 1)
        return Seconds(0);
    // 5 × 2^(n-2) passes 60 at n = 6; the exponent is capped so a long run never overflows.
    const int exponent = std::min(attempts - 2, 8);
    return Seconds(std::min(5.0 * static_cast<double>(1 << exponent), 60.0));
}

std::pair<int, bool> FanWriteRetry::failed(FanId fan, MonoTime at)
{
    auto found = fans.find(fan);
    // A fan without an entry starts its run at this failure, so the first call returns {1, false}.
    State state = found != fans.end() ? found->second : State{at, 0, at, false, false};
    if (state.attempts < std::numeric_limits<int>::max())
        ++state.attempts;
    state.retryAt = at + std::chrono::duration_cast<MonoTime::duration>(delayAfter(state.attempts));
    bool alert = false;
    if (!state.alerted && at - state.since >= std::chrono::seconds(60)) {
        state.alerted = true;
        alert = true;
    }
    fans[fan] = state;
    return {state.attempts, alert};
}

bool FanWriteRetry::firstReport(FanId fan)
{
    const auto found = fans.find(fan);
    // Without an entry there is nowhere to keep the flag, so the answer stays true until failed()
    // creates one.
    if (found == fans.end())
        return true;
    if (found->second.logged)
        return false;
    found->second.logged = true;
    return true;
}

} // namespace tavelin
