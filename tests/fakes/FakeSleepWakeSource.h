#pragma once

#include "app/control/SleepWakeSource.h"

namespace tavelin {

// Sleep and wake at the test's word: sleep() runs the sleep handler at once, as the live source
// does before letting the machine sleep; wake() delivers the wake notice.
class FakeSleepWakeSource final : public SleepWakeSource
{
public:
    void setHandlers(Handlers handlers) override { m_handlers = std::move(handlers); }
    void sleep()
    {
        if (m_handlers.willSleep)
            m_handlers.willSleep();
    }
    void wake()
    {
        if (m_handlers.didWake)
            m_handlers.didWake();
    }
    bool hasHandlers() const { return static_cast<bool>(m_handlers.willSleep); }

private:
    Handlers m_handlers;
};

} // namespace tavelin
