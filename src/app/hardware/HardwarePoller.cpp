/*
 * Turns raw device keys into one HardwareReading per request. Discovery chooses the sensor
 * descriptors and compiles the read plan; a read then takes the system figures, the sensors, the
 * fans and, when wanted, the top processes, in that order. The reader, samplers, discovery, plan
 * and fan limits are used without a lock because the work on them is queued on the one serial
 * queue; only the process-sampling flag and its generation are locked. Sensors can be listed only
 * after a discovery, so initialRead or prefetchInitialRead belongs before the first poll.
 */
#include "app/hardware/HardwarePoller.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "app/hardware/MachineInfo.h"
#include "app/hardware/SensorCatalog.h"
#include "platform/Log.h"

namespace tavelin {

// The initialisers rely on the declaration order of the members: the sampler receives raw pointers
// to the reader and the power-supply events, so both must be constructed before it and destroyed
// after it.
HardwarePoller::HardwarePoller(std::unique_ptr<HardwareReader> hardware,
                               MainQueue& mainQueue,
                               const Clock& clock,
                               Environment environment)
    : m_hardware(std::move(hardware))
    , m_mainQueue(mainQueue)
    , m_clock(clock)
    , m_powerSupplyEvents(std::move(environment.powerSupplyEvents))
    , m_sampler(
          clock,
          environment.systemRoot,
          [reader = m_hardware.get()](const std::string& key) { return reader->number(key); },
          m_powerSupplyEvents.get())
    , m_processSampler(environment.systemRoot,
                       environment.ownPid,
                       std::move(environment.mainBundle),
                       std::move(environment.runningApps))
{
}

// Lowering the flag makes completions that are already posted to the main queue return without
// touching the poller. The members go afterwards, the queue first.
HardwarePoller::~HardwarePoller()
{
    *m_alive = false;
}

void HardwarePoller::readBetweenPolls(std::function<void(const HardwareReader&)> task)
{
    m_queue.async([this, task = std::move(task)] { task(*m_hardware); });
}

void HardwarePoller::poll(std::function<void(HardwareReading)> completion)
{
    // A refused call drops its completion and queues nothing, so slow reads cannot pile up behind
    // one another.
    if (m_busy) {
        return;
    }
    m_busy = true;
    // The main-queue task holds only a weak reference, so it can tell that the poller is gone
    // before it uses `this`.
    std::weak_ptr<bool> alive = m_alive;
    m_queue.async([this, alive, completion = std::move(completion)]() mutable {
        std::optional<HardwareReading> reading;
        try {
            reading = read();
        } catch (const std::exception& error) {
            // A reading is always delivered by design; should anything still throw, the busy flag
            // must come down or every later tick would be skipped for good.
            Log::error(LogCategory::control, std::string("Hardware poll failed: ") + error.what());
        }
        m_mainQueue.post([this, alive, completion = std::move(completion), reading = std::move(reading)]() mutable {
            const auto owner = alive.lock();
            if (!owner || !*owner) {
                return;
            }
            // The flag comes down before the completion runs, so the completion may itself start
            // the next poll. After a failed read the flag is still lowered, but the completion is
            // not called.
            m_busy = false;
            if (reading && completion) {
                completion(std::move(*reading));
            }
        });
    });
}

// Leaves the busy flag alone, so it is accepted even while a poll is in flight and simply runs
// after it on the serial queue. The main-queue part needs no `this`, only the alive flag.
void HardwarePoller::rediscover(bool showAllKeys, std::function<void(HardwareReading)> completion)
{
    std::weak_ptr<bool> alive = m_alive;
    m_queue.async([this, alive, showAllKeys, completion = std::move(completion)]() mutable {
        discover(showAllKeys);
        auto reading = read();
        m_mainQueue.post([alive, completion = std::move(completion), reading = std::move(reading)]() mutable {
            const auto owner = alive.lock();
            if (owner && *owner && completion) {
                completion(std::move(reading));
            }
        });
    });
}

HardwareReading HardwarePoller::initialRead(bool showAllKeys)
{
    HardwareReading reading;
    // Waiting on the same serial queue means that a prefetch started earlier has finished by the
    // time this block looks for its result.
    m_queue.sync([&] {
        if (m_prefetched && m_prefetched->first == showAllKeys) {
            reading = std::move(m_prefetched->second);
        } else {
            discover(showAllKeys);
            reading = read();
        }
        // Dropped whether it matched or not, so a later call cannot be handed an old reading.
        m_prefetched.reset();
    });
    return reading;
}

void HardwarePoller::prefetchInitialRead(bool showAllKeys)
{
    m_queue.async([this, showAllKeys] {
        discover(showAllKeys);
        m_prefetched.emplace(showAllKeys, read());
    });
}

HardwareProfile HardwarePoller::captureProfile()
{
    std::optional<HardwareProfile> profile;
    // Runs on the poll queue, so the unfiltered HID read of the capture cannot fall into the
    // middle of a poll.
    m_queue.sync([&] {
        profile = HardwareProfile::capture(*m_hardware, MachineInfo::current().model, "arm64");
        // Capturing clears the HID filter so that every service is recorded; polls want it back.
        m_hardware->setHIDWanted(SensorCatalog::hidNames(m_discovery.descriptors));
    });
    return std::move(*profile);
}

void HardwarePoller::setProcessSampling(bool on)
{
    {
        std::lock_guard lock(m_visibilityLock);
        // Setting the same value again must not raise the generation, or a poll in progress would
        // lose its process rows although nothing had changed.
        if (on == m_sampleProcesses) {
            return;
        }
        m_sampleProcesses = on;
        ++m_visibilityGeneration;
    }
    if (on) {
        // Totals from before a pause would turn the first rows into averages over the pause.
        m_queue.async([this] { m_processSampler.reset(); });
    }
}

void HardwarePoller::setHighFrequencyGPU(bool on)
{
    // The sampler is used on the poll queue, so the change is queued there and takes effect
    // between two reads.
    m_queue.async([this, on] { m_sampler.highFrequencyGPU = on; });
}

std::uint64_t HardwarePoller::visibilityGeneration() const
{
    std::lock_guard lock(m_visibilityLock);
    return m_visibilityGeneration;
}

void HardwarePoller::discover(bool showAllKeys)
{
    // Kept so that read() can repeat the discovery with the same flag once a late device answers.
    m_showAllKeys = showAllKeys;
    // Discovery has to see every HID service, so the filter is lifted first and narrowed below to
    // the names the descriptors use.
    m_hardware->setHIDWanted(std::nullopt);
    m_discovery = SensorCatalog::discoverWithMetadata(showAllKeys, *m_hardware);
    // The plan is addressed by descriptor index, so it must be rebuilt with each new discovery; an
    // old plan would pair values with the wrong sensors.
    m_readPlan = SensorReadPlan(m_discovery);
    m_hardware->setHIDWanted(SensorCatalog::hidNames(m_discovery.descriptors));
}

void HardwarePoller::classify()
{
    // A device that comes up half-way through would leave a classification from partial answers;
    // asking before and after catches that too.
    const bool answeredBefore = m_hardware->answers();
    m_support = FanControlSupport::classify([this](const std::string& key) { return m_hardware->number(key); });
    m_madeWithoutDevice = !answeredBefore || !m_hardware->answers();
}

HardwareReading HardwarePoller::read()
{
    if (!m_support) {
        classify();
    } else if (m_madeWithoutDevice && m_hardware->answers()) {
        // What looked like a fanless machine without sensors was a device that had not started
        // yet (smcsim coming up after the application): learn the machine now.
        m_fanLimits.reset();
        if (m_showAllKeys) {
            discover(*m_showAllKeys);
        }
        classify();
    }
    HardwareReading reading;
    reading.stats = m_sampler.sample();
    // Needs the stats sampled above: the GPU load in them is the fallback for the power-gating
    // test, which may also replace it with a fresher value.
    auto sensors = readSensors(reading.stats);
    reading.fans = readFans();

    bool sampling = false;
    std::uint64_t generation = 0;
    {
        std::lock_guard lock(m_visibilityLock);
        sampling = m_sampleProcesses;
        generation = m_visibilityGeneration;
    }
    // Sampling runs outside the lock, so a switch on the main queue does not wait for the process
    // scan. The rows are kept only if the generation is unchanged; switching off and on again
    // during the scan raises it by two and discards them.
    if (sampling) {
        const double uptime = std::chrono::duration_cast<Seconds>(m_clock.monotonicNow().time_since_epoch()).count();
        auto rows = m_processSampler.sampleTop(5, uptime);
        std::lock_guard lock(m_visibilityLock);
        if (m_sampleProcesses && m_visibilityGeneration == generation) {
            reading.topProcesses = std::move(rows);
        }
    }

    reading.sensors = std::move(sensors.sensors);
    reading.support = *m_support;
    reading.presentSensorIDs = m_discovery.presentSensorIDs;
    reading.aggregateInputs = std::move(sensors.aggregateInputs);
    reading.degradedAggregates = std::move(sensors.degraded);
    reading.gpuPowerGated = sensors.gpuPowerGated;
    reading.visibilityGeneration = generation;
    return reading;
}

// Reads the GPU load now instead of using the sampler's cached one, then stores value and time
// back in the sampler so that its cache matches. A failed read stores an empty load as well.
std::optional<double> HardwarePoller::freshGPULoad()
{
    SystemSnapshot blank;
    m_sampler.readGPULoad(blank);
    m_sampler.gpuReadAt = m_clock.monotonicNow();
    m_sampler.cachedGPULoad = blank.gpuLoad;
    return blank.gpuLoad;
}

HardwarePoller::SensorResult HardwarePoller::readSensors(SystemSnapshot& stats)
{
    const auto hid = m_hardware->hidTemperatures();
    // Descriptors and aggregate leaves share keys; the plan reads each from the device once per poll.
    SensorReadPlan::Poll values(m_readPlan, *m_hardware, hid);

    SensorResult result;
    result.sensors.reserve(m_discovery.descriptors.size());
    for (std::size_t i = 0; i < m_discovery.descriptors.size(); ++i) {
        if (const auto value = values.descriptor(i)) {
            const auto& descriptor = m_discovery.descriptors[i];
            result.sensors.push_back(Sensor{descriptor.id, descriptor.name, descriptor.group, *value});
        }
    }
    result.degraded = values.degradedAggregates();

    // A powered-down graphics processor reads cold and would mark its aggregates degraded (and
    // send fans to full speed under a profile); only a cold, idle one with a healthy CPU is gated.
    const auto gated = [&]() -> bool {
        const bool cpuHealthy = std::any_of(result.sensors.begin(), result.sensors.end(),
                                            [](const Sensor& s) { return s.id == "cpu.max"; }) &&
                                !result.degraded.count("cpu.max");
        if (!cpuHealthy) {
            return false;
        }
        // A leaf without a raw value fails the test, so a missing sensor is not taken for a cold
        // one. Readings of -5 and 3 pass; 10 does not.
        const bool cold = values.everyLeafRaw("gpu.max", [](std::optional<double> raw) {
            return raw && std::isfinite(*raw) && *raw >= -20 && *raw < 10;
        });
        if (!cold) {
            return false;
        }
        // Read afresh because a cached load may date from before the processor went idle; the
        // sampled one serves only when this read gives nothing. With neither, gating is not
        // assumed.
        auto load = freshGPULoad();
        if (!load) {
            load = stats.gpuLoad;
        }
        if (!load) {
            return false;
        }
        stats.gpuLoad = load;
        // The limit is inclusive: a load of 0.05 still counts as idle, 0.06 does not.
        return *load <= 0.05;
    }();

    result.aggregateInputs = m_discovery.aggregateInputs;
    if (gated) {
        result.gpuPowerGated = true;
        result.degraded.erase("gpu.max");
        result.degraded.erase("chip.max");
        // Takes the gated GPU out of the chip aggregate's inputs: "cpu.max" and "gpu.max" become
        // "cpu.max" alone. If nothing would remain, the list stays as it was. Only this reading's
        // copy changes, so the next poll starts again from the discovered inputs.
        if (const auto chip = result.aggregateInputs.find("chip.max"); chip != result.aggregateInputs.end()) {
            auto inputs = chip->second;
            inputs.erase(std::remove(inputs.begin(), inputs.end(), "gpu.max"), inputs.end());
            if (!inputs.empty()) {
                chip->second = std::move(inputs);
            }
        }
    }
    return result;
}

std::vector<Fan> HardwarePoller::readFans()
{
    const auto countValue = m_hardware->number("FNum");
    int count = 0;
    // The range is checked before the cast, since converting NaN or an out-of-range double to int
    // is undefined. A missing or rejected count leaves zero fans.
    if (countValue && std::isfinite(*countValue) && *countValue >= 0 && *countValue <= 16) {
        count = static_cast<int>(*countValue);
    }
    if (!m_fanLimits) {
        // Read once: the fan list is fixed by the poller's first fan read. Its key names are
        // built here too, not on every poll.
        const auto key = [](int index, const char* suffix) { return "F" + std::to_string(index) + suffix; };
        std::vector<std::pair<double, double>> limits;
        m_fanKeys.clear();
        for (int i = 0; i < count; ++i) {
            limits.emplace_back(m_hardware->number(key(i, "Mn")).value_or(0),
                                m_hardware->number(key(i, "Mx")).value_or(0));
            m_fanKeys.push_back(FanKeys{key(i, "Ac"), key(i, "Tg"), key(i, "Md"), key(i, "md")});
        }
        m_fanLimits = std::move(limits);
    }
    const auto fanCount = m_fanLimits->size();
    std::optional<double> mask;
    std::vector<Fan> fans;
    fans.reserve(fanCount);
    for (std::size_t i = 0; i < fanCount; ++i) {
        const int index = static_cast<int>(i);
        Fan fan;
        fan.id = index;
        if (fanCount == 2) {
            fan.name = index == 0 ? "Left Fan" : "Right Fan";
        } else if (fanCount == 1) {
            fan.name = "Fan";
        } else {
            fan.name = "Fan " + std::to_string(index + 1);
        }
        fan.minRPM = (*m_fanLimits)[i].first;
        fan.maxRPM = (*m_fanLimits)[i].second;
        const auto& keys = m_fanKeys[i];
        fan.currentRPM = m_hardware->number(keys.actual).value_or(0);
        fan.targetRPM = m_hardware->number(keys.target).value_or(0);
        // The mode key is tried in both spellings, and a fan counts as forced only when the value
        // is exactly 1.
        auto mode = m_hardware->number(keys.mode);
        if (!mode) {
            mode = m_hardware->number(keys.modeLowerCase);
        }
        if (mode) {
            fan.isForced = *mode == 1;
        } else {
            // Fans without a mode key share one bit mask, read at most once per poll and only when
            // needed. Bit i belongs to fan i: a mask of 2 marks the second fan as forced and
            // leaves the first alone. A failed read counts as 0, so no fan is marked.
            if (!mask) {
                mask = m_hardware->number("FS! ").value_or(0);
            }
            if (std::isfinite(*mask) && *mask >= 0 && *mask <= 65535 && index < 16) {
                fan.isForced = ((static_cast<unsigned>(*mask) >> index) & 1u) != 0;
            }
        }
        fans.push_back(std::move(fan));
    }
    return fans;
}

} // namespace tavelin
