#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace tavelin {

using TimerId = std::uint64_t;

// The main actor: every controller and view task runs here, one at a time. Live: EventLoopMainQueue
// (Qt-free programs) or the Qt event loop; tests: ManualMainQueue on virtual time. post() and
// postAfter() may be called from any thread; delays run on the monotonic clock. A cancelled or
// unknown TimerId is ignored. Tasks posted from a task run after it, never inside it.
class MainQueue
{
public:
    using Task = std::function<void()>;
    using Duration = std::chrono::nanoseconds;

    virtual ~MainQueue() = default;
    virtual void post(Task task) = 0;
    virtual TimerId postAfter(Duration delay, Task task) = 0;
    // First fire one interval from now; a late timer fires once, not once per missed interval.
    virtual TimerId scheduleRepeating(Duration interval, Task task) = 0;
    virtual void cancel(TimerId timer) = 0;
};

} // namespace tavelin
