#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace tavelin {

// One log line per client the helper refuses, so an operator can tell why the application is
// "unauthorized": "Refused client pid P uid U: <reason>". Rate-limited, since any local user can
// connect at will: at most `burst` lines in a row, then one per `interval`; the next line written
// counts the ones dropped meanwhile. Thread-safe.
class RefusalLog
{
public:
    using Write = std::function<void(std::string_view line)>;
    using Now = std::function<std::chrono::steady_clock::time_point()>;

    explicit RefusalLog(Write write,
                        Now now = [] { return std::chrono::steady_clock::now(); },
                        int burst = 10,
                        std::chrono::milliseconds interval = std::chrono::seconds(1));

    void refused(pid_t pid, uid_t uid, std::string_view reason);

private:
    const Write m_write;
    const Now m_now;
    const double m_burst;
    const std::chrono::milliseconds m_interval;
    std::mutex m_mutex;
    double m_tokens;
    std::chrono::steady_clock::time_point m_refilled;
    long long m_dropped = 0;
};

} // namespace tavelin
