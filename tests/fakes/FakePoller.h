#pragma once

#include <cstdint>

#include "app/control/HardwarePolling.h"
#include "platform/runtime/MainQueue.h"
#include "platform/runtime/SerialQueue.h"

namespace tavelin {

// Hands out `reading` (which the test edits between polls), its completion posted to the main
// queue. While `holding`, a poll stays in flight until release(), and polls meanwhile do nothing.
// readBetweenPolls runs on a queue thread of its own with `profile` as the reader (edit the
// profile before, not during, such a read).
class FakePoller final : public HardwarePolling
{
public:
    explicit FakePoller(MainQueue& mainQueue)
        : m_mainQueue(mainQueue)
    {
    }

    void poll(Completion completion) override;
    void rediscover(bool showAllKeys, Completion completion) override;
    HardwareReading initialRead(bool showAllKeys) override;
    HardwareProfile captureProfile() override { return profile; }
    void setProcessSampling(bool on) override;
    void setHighFrequencyGPU(bool on) override { highFrequencyGPU = on; }
    std::uint64_t visibilityGeneration() const override { return generation; }
    void readBetweenPolls(std::function<void(const HardwareReader&)> task) override;

    // Completes the poll in flight with the current reading.
    void release();
    bool busy() const { return m_busy; }

    HardwareReading reading;
    HardwareProfile profile;
    bool holding = false;
    int polls = 0;
    int rediscoveries = 0;
    bool processSampling = false;
    bool highFrequencyGPU = false;
    std::uint64_t generation = 1;

private:
    MainQueue& m_mainQueue;
    bool m_busy = false;
    Completion m_inFlight;
    // Last member: destroyed first, so a read still queued finishes while the rest stands.
    SerialQueue m_queue {"com.pellam.corvane.poll"};
};

} // namespace tavelin
