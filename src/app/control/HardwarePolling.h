#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "app/hardware/HardwareProfile.h"
#include "app/hardware/HardwareReading.h"

namespace tavelin {

class HardwarePoller;
class HardwareReader;

// What the controller asks of the hardware poller. Live: HardwarePollerAdapter over a
// HardwarePoller; tests: FakePoller. Main queue only; completions run as main-queue tasks. While a
// poll is in flight, poll() does nothing and never calls its completion.
class HardwarePolling
{
public:
    using Completion = std::function<void(HardwareReading)>;

    virtual ~HardwarePolling() = default;
    virtual void poll(Completion completion) = 0;
    virtual void rediscover(bool showAllKeys, Completion completion) = 0;
    virtual HardwareReading initialRead(bool showAllKeys) = 0;
    virtual HardwareProfile captureProfile() = 0;
    virtual void setProcessSampling(bool on) = 0;
    virtual void setHighFrequencyGPU(bool on) = 0;
    virtual std::uint64_t visibilityGeneration() const = 0;
    // Any thread. Runs `task` with the poller's hardware reader on its poll queue, never during a
    // read (the SMC layer serves one caller at a time); the task runs on that queue's thread.
    virtual void readBetweenPolls(std::function<void(const HardwareReader&)> task) = 0;
};

// The live poller behind the interface; owns it.
class HardwarePollerAdapter final : public HardwarePolling
{
public:
    explicit HardwarePollerAdapter(std::unique_ptr<HardwarePoller> poller);
    ~HardwarePollerAdapter() override;

    void poll(Completion completion) override;
    void rediscover(bool showAllKeys, Completion completion) override;
    HardwareReading initialRead(bool showAllKeys) override;
    HardwareProfile captureProfile() override;
    void setProcessSampling(bool on) override;
    void setHighFrequencyGPU(bool on) override;
    std::uint64_t visibilityGeneration() const override;
    void readBetweenPolls(std::function<void(const HardwareReader&)> task) override;

private:
    std::unique_ptr<HardwarePoller> m_poller;
};

} // namespace tavelin
