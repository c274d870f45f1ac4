#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "app/hardware/FanControlSupport.h"
#include "app/hardware/HardwareProfile.h"
#include "app/hardware/HardwareReader.h"
#include "app/hardware/HardwareReading.h"
#include "app/hardware/ProcessSampler.h"
#include "app/hardware/SensorDiscovery.h"
#include "app/hardware/SensorReadPlan.h"
#include "app/hardware/SystemSampler.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/MainQueue.h"
#include "platform/runtime/SerialQueue.h"

namespace tavelin {

// The one place that touches the hardware while the application runs. Every SMC, HID, /proc and
// /sys read happens on its serial queue "com.pellam.corvane.poll", so the main queue never waits
// on hardware and the SMC layer's calls stay serialised. poll() and the setters are called on the
// main queue; results come back there, never inline. It keeps sensor discovery, the fan limits and
// the control-support classification (read once, and once more when the device first answers after
// a start without it) and switches top-process sampling under a lock of its own. A poll still
// running makes the next one a no-op.
class HardwarePoller
{
public:
    // Where the system and process samplers look, and how processes are named.
    struct Environment
    {
        std::filesystem::path systemRoot = "/";
        std::int32_t ownPid = 0;
        std::optional<ProcessSampler::BundleNames> mainBundle;
        ProcessSampler::RunningAppLookup runningApps;
        // Power-supply change events for the system sampler (live: UeventPowerSupplyEvents);
        // none means the battery is read every 10 s only.
        std::shared_ptr<PowerSupplyEvents> powerSupplyEvents;
    };

    HardwarePoller(std::unique_ptr<HardwareReader> hardware,
                   MainQueue& mainQueue,
                   const Clock& clock,
                   Environment environment);
    ~HardwarePoller();
    HardwarePoller(const HardwarePoller&) = delete;
    HardwarePoller& operator=(const HardwarePoller&) = delete;

    // Main queue. Reads once on the poll queue and calls the completion on the main queue; while a
    // poll is in flight, returns at once and never calls this completion.
    void poll(std::function<void(HardwareReading)> completion);
    // Discovers the sensors again (the all-keys setting changed) and reads once; the completion
    // runs on the main queue. Ordered with polls by the queue, not by the busy flag.
    void rediscover(bool showAllKeys, std::function<void(HardwareReading)> completion);
    // Discovery and one read, waited for; used once at construction of the controller.
    HardwareReading initialRead(bool showAllKeys);
    // Starts that discovery and read on the poll queue, so the launch goes on meanwhile; the next
    // initialRead with the same flag takes its reading (another flag discovers again).
    void prefetchInitialRead(bool showAllKeys);
    // A recorded profile of this machine's keys (the hardware report); waited for.
    HardwareProfile captureProfile();

    // Any thread. Runs `task` with this poller's hardware reader on the poll queue, between two
    // reads and never during one: the SMC layer serves one caller at a time. The task runs on the
    // poll queue's thread; it must hand any result on itself.
    void readBetweenPolls(std::function<void(const HardwareReader&)> task);

    void setProcessSampling(bool on);
    void setHighFrequencyGPU(bool on);
    // Changes exactly when process sampling is switched; readings carry the value of their start.
    std::uint64_t visibilityGeneration() const;
    bool isBusy() const { return m_busy; }

private:
    struct FanKeys
    {
        std::string actual, target, mode, modeLowerCase;
    };

    struct SensorResult
    {
        std::vector<Sensor> sensors;
        std::set<std::string> degraded;
        bool gpuPowerGated = false;
        std::map<std::string, std::vector<std::string>> aggregateInputs;
    };

    HardwareReading read();
    SensorResult readSensors(SystemSnapshot& stats);
    std::vector<Fan> readFans();
    void discover(bool showAllKeys);
    void classify();
    std::optional<double> freshGPULoad();

    std::unique_ptr<HardwareReader> m_hardware;
    MainQueue& m_mainQueue;
    const Clock& m_clock;
    std::shared_ptr<PowerSupplyEvents> m_powerSupplyEvents; // outlives the sampler that started it
    SystemSampler m_sampler;
    ProcessSampler m_processSampler;
    SensorDiscovery m_discovery;
    SensorReadPlan m_readPlan; // m_discovery compiled for polling
    std::optional<std::vector<std::pair<double, double>>> m_fanLimits;
    std::vector<FanKeys> m_fanKeys; // one per entry of m_fanLimits
    std::optional<FanControlSupport> m_support;
    // The classification (and with it the fan list and discovery) was made while the device did
    // not answer; it is made again on the first read that finds the device answering.
    bool m_madeWithoutDevice = false;
    std::optional<bool> m_showAllKeys; // the flag of the last discovery
    // A prefetched first reading and the flag it was discovered with; poll queue only.
    std::optional<std::pair<bool, HardwareReading>> m_prefetched;

    mutable std::mutex m_visibilityLock;
    bool m_sampleProcesses = false;
    std::uint64_t m_visibilityGeneration = 1;

    bool m_busy = false; // main queue only
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    // Last member: destroyed first, so a task still on the queue finishes while the rest stands.
    SerialQueue m_queue{"com.pellam.corvane.poll"};
};

} // namespace tavelin
