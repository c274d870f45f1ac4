/*
 * Simulates hardware polling with at most one poll in flight: the busy flag is cleared inside the
 * posted task, so further polls are dropped until the main queue has run it.
 */
#include "fakes/FakePoller.h"

namespace tavelin {

void FakePoller::poll(Completion completion)
{
    if (m_busy)
        return;
    ++polls;
    m_busy = true;
    m_inFlight = std::move(completion);
    if (!holding)
        release();
}

void FakePoller::release()
{
    if (!m_busy)
        return;
    // The reading is copied here, so edits made before the task runs do not reach this completion.
    m_mainQueue.post([this, completion = std::move(m_inFlight), snapshot = reading]() mutable {
        m_busy = false;
        completion(std::move(snapshot));
    });
    m_inFlight = nullptr;
}

void FakePoller::rediscover(bool, Completion completion)
{
    ++rediscoveries;
    m_mainQueue.post([completion = std::move(completion), snapshot = reading] { completion(snapshot); });
}

HardwareReading FakePoller::initialRead(bool)
{
    return reading;
}

void FakePoller::setProcessSampling(bool on)
{
    if (on != processSampling)
        ++generation;
    processSampling = on;
}

void FakePoller::readBetweenPolls(std::function<void(const HardwareReader&)> task)
{
    m_queue.async([this, task = std::move(task)] { task(profile); });
}

} // namespace tavelin
