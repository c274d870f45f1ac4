#pragma once

#include "platform/linux/PowerSupplyEvents.h"

namespace tavelin {

// Power-supply events the test fires by hand, on the calling thread.
class FakePowerSupplyEvents final : public PowerSupplyEvents
{
public:
    explicit FakePowerSupplyEvents(bool available = true)
        : m_available(available)
    {
    }
    bool start(Handler handler) override
    {
        ++starts;
        if (!m_available) {
            return false;
        }
        m_handler = std::move(handler);
        return true;
    }
    void fire() const
    {
        if (m_handler) {
            m_handler();
        }
    }
    int starts = 0;

private:
    bool m_available;
    Handler m_handler;
};

} // namespace tavelin
