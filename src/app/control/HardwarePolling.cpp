/*
 * Passes each HardwarePolling call straight to the owned HardwarePoller, moving completions and
 * tasks along, so that the controller can depend on the interface alone.
 */
#include "app/control/HardwarePolling.h"

#include "app/hardware/HardwarePoller.h"

namespace tavelin {

// The poller must not be null: the methods below dereference it without a check.
HardwarePollerAdapter::HardwarePollerAdapter(std::unique_ptr<HardwarePoller> poller)
    : m_poller(std::move(poller))
{
}

// Defaulted here rather than in the header, where HardwarePoller is only forward-declared and
// unique_ptr could not delete it.
HardwarePollerAdapter::~HardwarePollerAdapter() = default;

void HardwarePollerAdapter::poll(Completion completion)
{
    m_poller->poll(std::move(completion));
}

void HardwarePollerAdapter::rediscover(bool showAllKeys, Completion completion)
{
    m_poller->rediscover(showAllKeys, std::move(completion));
}

HardwareReading HardwarePollerAdapter::initialRead(bool showAllKeys)
{
    return m_poller->initialRead(showAllKeys);
}

HardwareProfile HardwarePollerAdapter::captureProfile()
{
    return m_poller->captureProfile();
}

void HardwarePollerAdapter::setProcessSampling(bool on)
{
    m_poller->setProcessSampling(on);
}

void HardwarePollerAdapter::setHighFrequencyGPU(bool on)
{
    m_poller->setHighFrequencyGPU(on);
}

std::uint64_t HardwarePollerAdapter::visibilityGeneration() const
{
    return m_poller->visibilityGeneration();
}

void HardwarePollerAdapter::readBetweenPolls(std::function<void(const HardwareReader&)> task)
{
    m_poller->readBetweenPolls(std::move(task));
}

} // namespace tavelin
