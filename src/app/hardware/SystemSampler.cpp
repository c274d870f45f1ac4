#include "app/hardware/SystemSampler.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace tavelin {

std::atomic<bool> SystemSampler::s_powerSourceChanged{false};

namespace {

constexpr auto slowReadInterval = std::chrono::seconds(10);

double fraction(std::uint64_t part, std::uint64_t whole)
{
    // Linux lets iowait (and so idle) step backwards, which can push a share past 1.
    return std::clamp(static_cast<double>(part) / static_cast<double>(whole), 0.0, 1.0);
}

bool isDue(const std::optional<MonoTime>& last, MonoTime now)
{
    return !last || now - *last >= slowReadInterval || now < *last;
}

std::optional<double> scaled(const std::optional<std::int64_t>& raw, double divisor)
{
    if (!raw) {
        return std::nullopt;
    }
    return static_cast<double>(*raw) / divisor;
}

// µAh (or µWh through the design voltage) to mAh.
std::optional<std::int64_t> milliampHours(const std::optional<std::int64_t>& charge,
                                          const std::optional<std::int64_t>& energy,
                                          const std::optional<std::int64_t>& designMicrovolts)
{
    if (charge && *charge >= 0) {
        return *charge / 1000;
    }
    if (energy && *energy >= 0 && designMicrovolts && *designMicrovolts > 0) {
        const double mah = static_cast<double>(*energy) / static_cast<double>(*designMicrovolts) * 1000.0;
        if (mah < 1e12) {
            return static_cast<std::int64_t>(mah);
        }
    }
    return std::nullopt;
}

// part × 100 / whole in whole numbers, at most 100; absent for garbage that would overflow.
std::optional<std::int64_t> wholePercent(std::int64_t part, std::int64_t whole)
{
    if (whole <= 0 || part < 0 || part > INT64_MAX / 100) {
        return std::nullopt;
    }
    return std::min<std::int64_t>(part * 100 / whole, 100);
}

bool isPeripheral(const SysFs::PowerSupply& supply)
{
    return supply.scope == "Device";
}

} // namespace

SystemSampler::SystemSampler(const Clock& clock,
                             std::filesystem::path root,
                             KeyReader smcKey,
                             PowerSupplyEvents* powerEvents)
    : m_clock(clock)
    , m_proc(root)
    , m_sys(root)
    , m_smcKey(std::move(smcKey))
    , m_powerEvents(powerEvents)
{
}

void SystemSampler::notePowerSourceChanged()
{
    s_powerSourceChanged.store(true);
}

SystemSnapshot SystemSampler::sample()
{
    SystemSnapshot snapshot;
    const auto stat = m_proc.stat();
    readCPU(stat, snapshot);
    snapshot.coreLoads = coreLoads(stat);
    if (const auto averages = m_proc.loadAverages()) {
        snapshot.loadAverages.assign(averages->begin(), averages->end());
    }
    // Time awake since boot: the monotonic clock stops in suspend, where /proc/uptime runs on.
    snapshot.uptimeSeconds =
        std::max(0.0, std::chrono::duration_cast<Seconds>(m_clock.monotonicNow().time_since_epoch()).count());

    const auto now = m_clock.monotonicNow();
    if (highFrequencyGPU || isDue(gpuReadAt, now)) {
        gpuReadAt = now;
        SystemSnapshot gpu;
        readGPULoad(gpu);
        cachedGPULoad = gpu.gpuLoad;
    }
    snapshot.gpuLoad = cachedGPULoad;

    readMemory(snapshot);

    snapshot.systemPower = smcPower("PSTR");
    snapshot.adapterInput = smcPower("PDTR");
    if (snapshot.adapterInput && *snapshot.adapterInput >= 0.5) {
        snapshot.chargerPower = snapshot.adapterInput;
    }
    snapshot.batteryPowerSMC = smcPower("PPBR");

    if (m_smcKey) {
        const auto pressure = m_smcKey(thermalStateKey);
        if (pressure && (*pressure == 1 || *pressure == 2 || *pressure == 3)) {
            snapshot.thermalState = static_cast<ThermalState>(static_cast<int>(*pressure));
        }
    }
    snapshot.isLowPowerMode = m_sys.platformProfile() == "low-power";

    if (!m_powerEventsStarted) {
        m_powerEventsStarted = true;
        if (m_powerEvents != nullptr) {
            // A failed start leaves the 10 s cadence alone in charge, as without a watcher.
            m_powerEvents->start(&SystemSampler::notePowerSourceChanged);
        }
    }
    if (s_powerSourceChanged.exchange(false) || isDue(m_batteryReadAt, now)) {
        m_batteryReadAt = now;
        m_battery = SystemSnapshot{};
        m_batteryFound = readBattery(m_battery);
    }
    snapshot.batteryPower = m_battery.batteryPower;
    snapshot.batteryVoltage = m_battery.batteryVoltage;
    snapshot.batteryAmperage = m_battery.batteryAmperage;
    snapshot.batteryTemperature = m_battery.batteryTemperature;
    snapshot.batteryMaxCapacity = m_battery.batteryMaxCapacity;
    snapshot.batteryDesignCapacity = m_battery.batteryDesignCapacity;
    snapshot.timeRemaining = m_battery.timeRemaining;
    snapshot.adapterWatts = m_battery.adapterWatts;
    snapshot.batteryPercent = m_battery.batteryPercent;
    snapshot.isCharging = m_battery.isCharging;
    snapshot.onACPower = m_battery.onACPower;
    snapshot.powerSource = m_battery.powerSource;
    snapshot.batteryCycles = m_battery.batteryCycles;
    snapshot.batteryHealth = m_battery.batteryHealth;
    snapshot.batteryCondition = m_battery.batteryCondition;

    // The SMC's battery figure is fresher than the gauge's and replaces it on every sample; a
    // machine without a battery has no battery power, whatever the device claims.
    if (const auto p = snapshot.batteryPowerSMC; p && m_batteryFound) {
        snapshot.batteryPower = *p < 0.05 ? 0.0 : (snapshot.isCharging ? *p : -*p);
        if (snapshot.batteryVoltage && *snapshot.batteryVoltage > 1) {
            snapshot.batteryAmperage = *snapshot.batteryPower / *snapshot.batteryVoltage;
        }
    }
    return snapshot;
}

void SystemSampler::readCPU(const std::optional<ProcFs::Stat>& stat, SystemSnapshot& snapshot)
{
    if (!stat || !stat->total) {
        return;
    }
    const auto& t = *stat->total;
    Ticks ticks;
    ticks.user = t.user + t.nice;
    ticks.system = t.system + t.irq + t.softirq + t.steal;
    ticks.busy = ticks.user + ticks.system;
    ticks.total = ticks.busy + t.idle + t.iowait;
    if (m_lastTicks && ticks.total > m_lastTicks->total && ticks.busy >= m_lastTicks->busy &&
        ticks.user >= m_lastTicks->user && ticks.system >= m_lastTicks->system) {
        const auto elapsed = ticks.total - m_lastTicks->total;
        snapshot.cpuLoad = fraction(ticks.busy - m_lastTicks->busy, elapsed);
        snapshot.cpuUser = fraction(ticks.user - m_lastTicks->user, elapsed);
        snapshot.cpuSystem = fraction(ticks.system - m_lastTicks->system, elapsed);
    }
    m_lastTicks = ticks;
}

std::vector<double> SystemSampler::coreLoads(const std::optional<ProcFs::Stat>& stat)
{
    if (!stat || stat->cores.empty()) {
        return {};
    }
    std::vector<CoreTicks> current;
    current.reserve(stat->cores.size());
    for (const auto& c : stat->cores) {
        const auto busy = c.user + c.nice + c.system + c.irq + c.softirq + c.steal;
        current.push_back({busy, busy + c.idle + c.iowait});
    }
    std::vector<double> loads;
    if (current.size() == m_lastCoreTicks.size()) {
        loads.reserve(current.size());
        for (std::size_t i = 0; i < current.size(); ++i) {
            const auto& now = current[i];
            const auto& last = m_lastCoreTicks[i];
            // A wrapped busy counter gives 0 for that core rather than a wild share.
            if (now.total > last.total && now.busy >= last.busy) {
                loads.push_back(fraction(now.busy - last.busy, now.total - last.total));
            } else {
                loads.push_back(0);
            }
        }
    }
    m_lastCoreTicks = std::move(current);
    return loads;
}

void SystemSampler::readGPULoad(SystemSnapshot& snapshot) const
{
    std::optional<double> best;
    for (const auto percent : m_sys.gpuBusyPercents()) {
        if (percent < 0 || percent > 100) {
            continue;
        }
        const auto value = static_cast<double>(percent);
        if (!best || value > *best) {
            best = value;
        }
    }
    if (best) {
        snapshot.gpuLoad = *best / 100.0;
    }
}

// Linux has no compressor-page or wired-page counters; the nearest figures are: anonymous pages
// for application memory, memory the kernel cannot reclaim (unevictable, unreclaimable slab,
// kernel stacks, page tables) for wired, the zswap pool for compressed, and page cache plus
// buffers plus reclaimable slab for cached.
void SystemSampler::readMemory(SystemSnapshot& snapshot) const
{
    snapshot.memoryPressure = memoryPressure(m_proc.memoryStall());
    const auto info = m_proc.memory();
    if (!info) {
        return;
    }
    const auto bytes = [](const std::optional<std::uint64_t>& value) { return static_cast<double>(value.value_or(0)); };
    if (info->memTotal) {
        snapshot.memoryTotal = bytes(info->memTotal);
    }
    if (info->anonPages) {
        snapshot.memoryApp = bytes(info->anonPages);
        snapshot.memoryWired =
            bytes(info->unevictable) + bytes(info->sUnreclaim) + bytes(info->kernelStack) + bytes(info->pageTables);
        snapshot.memoryCompressed = bytes(info->zswap);
        snapshot.memoryCached = bytes(info->cached) + bytes(info->buffers) + bytes(info->sReclaimable);
        snapshot.memoryUsed = snapshot.memoryApp + snapshot.memoryWired + snapshot.memoryCompressed;
    }
    if (info->swapTotal && info->swapFree) {
        snapshot.swapTotal = bytes(info->swapTotal);
        snapshot.swapUsed = std::max(0.0, snapshot.swapTotal - bytes(info->swapFree));
    }
}

// Linux reports how long tasks stalled waiting for memory, not a level. Over the last 10 s: some
// task waiting a tenth of the time is where reclaim and swapping start to slow work down (warn);
// every non-idle task waiting a tenth of the time is thrashing (critical). Shorter stalls are
// ordinary page-cache churn. Without pressure information the level stays normal.
SystemSnapshot::MemoryPressure SystemSampler::memoryPressure(const std::optional<ProcFs::MemoryStall>& stall)
{
    if (!stall) {
        return SystemSnapshot::MemoryPressure::normal;
    }
    if (stall->fullAvg10 >= 10) {
        return SystemSnapshot::MemoryPressure::critical;
    }
    if (stall->someAvg10 >= 10) {
        return SystemSnapshot::MemoryPressure::warn;
    }
    return SystemSnapshot::MemoryPressure::normal;
}

std::optional<double> SystemSampler::smcPower(const char* key) const
{
    if (!m_smcKey) {
        return std::nullopt;
    }
    const auto value = m_smcKey(key);
    if (!value || !std::isfinite(*value) || *value < 0 || *value >= 1000) {
        return std::nullopt;
    }
    return value;
}

bool SystemSampler::readBattery(SystemSnapshot& snapshot) const
{
    const auto supplies = m_sys.powerSupplies();
    if (!supplies) {
        return false;
    }
    const SysFs::PowerSupply* battery = nullptr;
    const SysFs::PowerSupply* onlineAdapter = nullptr;
    bool hasAdapter = false;
    for (const auto& supply : *supplies) {
        if (isPeripheral(supply)) {
            continue;
        }
        if (supply.type == "Battery") {
            if (battery == nullptr) {
                battery = &supply;
            }
        } else {
            hasAdapter = true;
            if (supply.online == 1 && onlineAdapter == nullptr) {
                onlineAdapter = &supply;
            }
        }
    }

    if (battery == nullptr) {
        // A desktop: whatever feeds it is external power.
        snapshot.onACPower = true;
        snapshot.powerSource = SystemSnapshot::PowerSource::ac;
    } else {
        const auto& b = *battery;
        if (b.capacity && *b.capacity >= 0 && *b.capacity <= 100) {
            snapshot.batteryPercent = *b.capacity;
        } else if (b.chargeNow && b.chargeFull) {
            snapshot.batteryPercent = wholePercent(*b.chargeNow, *b.chargeFull);
        } else if (b.energyNow && b.energyFull) {
            snapshot.batteryPercent = wholePercent(*b.energyNow, *b.energyFull);
        }
        snapshot.isCharging = b.status == "Charging";
        // Without an adapter entry the battery's own status is the only hint of external power.
        const bool external = hasAdapter ? onlineAdapter != nullptr : (!b.status.empty() && b.status != "Discharging");
        snapshot.onACPower = external;
        snapshot.powerSource = external ? SystemSnapshot::PowerSource::ac : SystemSnapshot::PowerSource::battery;
        snapshot.batteryCondition = batteryCondition(b.health);
        if (b.cycleCount && *b.cycleCount >= 0) {
            snapshot.batteryCycles = b.cycleCount;
        }
        snapshot.batteryVoltage = scaled(b.voltageNow, 1e6);
        // Drivers disagree on the sign of current_now; the status says which way charge flows.
        const double sign = b.status == "Discharging" ? -1.0 : 1.0;
        if (b.currentNow) {
            snapshot.batteryAmperage = sign * std::abs(static_cast<double>(*b.currentNow)) / 1e6;
        } else if (b.powerNow && snapshot.batteryVoltage && *snapshot.batteryVoltage > 0) {
            snapshot.batteryAmperage =
                sign * std::abs(static_cast<double>(*b.powerNow)) / 1e6 / *snapshot.batteryVoltage;
        }
        if (snapshot.batteryVoltage && snapshot.batteryAmperage) {
            snapshot.batteryPower = *snapshot.batteryVoltage * *snapshot.batteryAmperage;
        }
        snapshot.batteryTemperature = scaled(b.temp, 10.0);
        snapshot.batteryMaxCapacity = milliampHours(b.chargeFull, b.energyFull, b.voltageMinDesign);
        snapshot.batteryDesignCapacity = milliampHours(b.chargeFullDesign, b.energyFullDesign, b.voltageMinDesign);
        const auto& remaining = snapshot.isCharging ? b.timeToFullNow : b.timeToEmptyNow;
        if (remaining && *remaining >= 1 && *remaining <= 65534LL * 60) {
            snapshot.timeRemaining = static_cast<double>(*remaining);
        }
        if (snapshot.batteryDesignCapacity && snapshot.batteryMaxCapacity) {
            snapshot.batteryHealth = wholePercent(*snapshot.batteryMaxCapacity, *snapshot.batteryDesignCapacity);
        }
    }

    // A USB-PD source reports its negotiated maximum; fixed adapters report nothing.
    if (onlineAdapter != nullptr && onlineAdapter->voltageMax && onlineAdapter->currentMax &&
        *onlineAdapter->voltageMax > 0 && *onlineAdapter->currentMax > 0) {
        const double watts = static_cast<double>(*onlineAdapter->voltageMax) / 1e6 *
                             static_cast<double>(*onlineAdapter->currentMax) / 1e6;
        if (std::isfinite(watts) && watts >= 1 && watts < 100000) {
            snapshot.adapterWatts = static_cast<std::int64_t>(std::lround(watts));
        }
    }
    return battery != nullptr;
}

std::optional<std::string> SystemSampler::batteryCondition(std::string_view health)
{
    // The kernel's failure states of a battery or its charger; each one wants a technician, so
    // each reads as the condition that asks for service. Temperature bands ("Warm", "Cool",
    // "Hot") and "Calibration required" are passing states and keep their own text.
    static constexpr std::string_view failures[] = {
        "Dead",
        "Unspecified failure",
        "Overheat",
        "Over voltage",
        "Cold",
        "Watchdog timer expire",
        "Safety timer expire",
        "Over current",
    };
    if (health.empty() || health == "Unknown") {
        return std::nullopt;
    }
    if (std::find(std::begin(failures), std::end(failures), health) != std::end(failures)) {
        return std::string(serviceRecommended);
    }
    return std::string(health);
}

} // namespace tavelin
