#pragma once

#include <functional>

namespace tavelin {

// Tells the controller that the machine is about to sleep and that it woke. Live: the desktop
// layer's logind source (a delay inhibitor holds the sleep until willSleep has returned); tests:
// FakeSleepWakeSource. Both handlers run on the main queue: willSleep synchronously before the
// machine may sleep, didWake once it is awake again.
class SleepWakeSource
{
public:
    struct Handlers
    {
        std::function<void()> willSleep;
        std::function<void()> didWake;
    };

    virtual ~SleepWakeSource() = default;
    // Replaces the handlers; empty handlers stop the notices.
    virtual void setHandlers(Handlers handlers) = 0;
};

} // namespace tavelin
