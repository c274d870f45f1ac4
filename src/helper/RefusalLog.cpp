/*
 * A token bucket decides which refusals are written: each call first earns tokens for the time
 * passed, then spends one on its line or is merely counted as dropped.
 */
#include "helper/RefusalLog.h"

#include <algorithm>

namespace tavelin {

RefusalLog::RefusalLog(Write write, Now now, int burst, std::chrono::milliseconds interval)
    : m_write(std::move(write))
    , m_now(std::move(now))
    , m_burst(burst)
    , m_interval(interval)
    , m_tokens(burst)
    , m_refilled(m_now())
{
}

void RefusalLog::refused(pid_t pid, uid_t uid, std::string_view reason)
{
    std::string line;
    {
        std::lock_guard lock(m_mutex);
        const auto now = m_now();
        // Fractions are kept: with a 1 s interval, a call 250 ms after the last one earns 0.25 of
        // a token, even if it is then dropped.
        const double refill = std::chrono::duration<double>(now - m_refilled) / m_interval;
        m_tokens = std::min(m_burst, m_tokens + std::max(0.0, refill));
        m_refilled = now;
        if (m_tokens < 1) {
            ++m_dropped;
            return;
        }
        m_tokens -= 1;
        line = "Refused client pid " + std::to_string(pid) + " uid " + std::to_string(uid) + ": " + std::string(reason);
        if (m_dropped > 0)
            line += " (" + std::to_string(m_dropped) + " earlier refusals not logged)";
        m_dropped = 0;
    }
    // Called with the mutex released, so a slow writer does not block other callers; it must
    // therefore cope with concurrent calls.
    m_write(line);
}

} // namespace tavelin
