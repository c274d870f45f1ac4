// Live intake: each reading into the live state, series, peaks and energy, and the menu-bar texts.
#include <algorithm>
#include <charconv>
#include <cmath>

#include "app/control/FanController.h"
#include "app/control/HardwarePolling.h"
#include "app/shell/HistoryStore.h"
#include "platform/encoding/FixedDecimal.h"

namespace tavelin {

namespace {

// Turns each hardware reading into live state, history, session peaks, an energy total and the
// menu-bar text. applyReading compares the reading with the one before, drops prepared profiles
// when the discovered sensors or aggregates change, records the reading, and only then moves its
// parts into m_live and rebuilds the text. setLiveDisplay keeps the set of visible displays, which
// decides on process sampling, fast GPU sampling and display revisions. A visibility generation
// ties the two paths together, so that process lists gathered under an earlier visibility are not
// shown.
std::string fixed(double value, int decimals)
{
    return fixedDecimal(value, decimals);
}

bool isTemperatureReadout(MenuBarConfig::Readout readout)
{
    using Readout = MenuBarConfig::Readout;
    return readout == Readout::cpuTemp || readout == Readout::gpuTemp || readout == Readout::hottestTemp ||
           readout == Readout::customSensor;
}

// The fan readouts' value: the fan at `fanIndex` (its position in the reading), or the highest
// over all fans when the index is negative.
std::optional<double> fanFigure(const std::vector<Fan>& fans,
                                FanId fanIndex,
                                const std::function<double(const Fan&)>& figure)
{
    if (fans.empty())
        return std::nullopt;
    // The maximum starts at minus infinity, and std::max keeps its first argument when the second
    // is NaN, so fans with a NaN figure are passed over. If all are NaN the result is minus
    // infinity, which the rpm readout catches with its isfinite check.
    if (fanIndex < 0) {
        double highest = -INFINITY;
        for (const auto& fan : fans)
            highest = std::max(highest, figure(fan));
        return highest;
    }
    // The cast cannot wrap, as negative indexes have returned above. A fan that is not in the
    // reading gives no value, and the readout shows a dash.
    if (static_cast<std::size_t>(fanIndex) >= fans.size())
        return std::nullopt;
    return figure(fans[static_cast<std::size_t>(fanIndex)]);
}

// Whether two readings list the same sensors in the same order.
bool sameSensorIDs(const std::vector<Sensor>& a, const std::vector<Sensor>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const Sensor& x, const Sensor& y) { return x.id == y.id; });
}

double fanFraction(const Fan& fan)
{
    // Written as a negation so that NaN limits also land here, along with equal or reversed ones.
    // With limits 1200 and 6000, a fan at 3600 gives 2400 / 4800 = 0.5.
    if (!(fan.minRPM < fan.maxRPM))
        return 0;
    const double fraction = (fan.currentRPM - fan.minRPM) / (fan.maxRPM - fan.minRPM);
    return std::isnan(fraction) ? 0 : std::clamp(fraction, 0.0, 1.0);
}

} // namespace

void FanController::applyReading(HardwareReading reading)
{
    m_display.controlSupport.set(reading.support);
    auto& discovered = m_live.discoveredSensorIDs;
    const std::size_t discoveredBefore = discovered.size();
    // Sensors rarely come or go: a reading that lists the sensors of the one before, in the same
    // order, discovers nothing, and finding that out costs one comparison per sensor rather than a
    // search per sensor.
    if (reading.presentSensorIDs != m_live.presentSensorIDs || !sameSensorIDs(reading.sensors, m_live.sensors)) {
        // Taken before anything is inserted, because the check after the loop needs the answer for
        // the old set.
        const bool hadChassisSensors = hasChassisSensors();
        // std::includes walks both sorted ranges once, so the insertion is skipped when the
        // reading brings no new ID.
        if (!std::includes(discovered.begin(), discovered.end(), reading.presentSensorIDs.begin(),
                           reading.presentSensorIDs.end()))
            discovered.insert(reading.presentSensorIDs.begin(), reading.presentSensorIDs.end());
        // A sensor can be listed with a value and yet be absent from presentSensorIDs; it counts
        // as discovered too.
        for (const auto& sensor : reading.sensors)
            if (!reading.presentSensorIDs.count(sensor.id))
                discovered.insert(sensor.id);
        // The built-in presets a shortcut may name depend on whether this machine has chassis sensors.
        if (hasChassisSensors() != hadChassisSensors && !m_settings.globalShortcuts.peek().empty())
            syncGlobalShortcuts();
        m_live.presentSensorIDs = std::move(reading.presentSensorIDs);
    }
    // Comparing sizes is enough, since IDs are only added above and none are removed.
    bool rediscovered = discovered.size() != discoveredBefore;
    // New aggregates and changed inputs both set rediscovered, and unchanged ones skip on. An
    // aggregate missing from this reading keeps the inputs stored for it earlier.
    for (const auto& [aggregate, inputs] : reading.aggregateInputs) {
        // A newly listed aggregate counts even without inputs: listed, it no longer falls back.
        const auto [kept, added] = m_live.aggregateInputs.try_emplace(aggregate, inputs);
        if (!added && kept->second != inputs)
            kept->second = inputs;
        else if (!added)
            continue;
        rediscovered = true;
    }
    // Profiles are prepared for what was discovered; they are prepared again when it changes.
    auto& prepared = m_engine.preparedProfiles;
    if (rediscovered)
        prepared.clear();
    // With nothing new, a profile survives only if it was evaluated since the last reading.
    // Survivors then lose their evaluation, so a profile that goes unused until the next reading
    // is dropped there.
    std::erase_if(prepared, [](const auto& each) { return !each.evaluation; });
    for (auto& each : prepared)
        each.evaluation.reset();

    m_live.degradedAggregates = std::move(reading.degradedAggregates);
    m_live.gpuPowerGated = reading.gpuPowerGated;

    const std::uint64_t generation = currentVisibilityGeneration();
    if (m_live.displays.anyVisible()) {
        // Generation 0 is accepted as it is; otherwise the reading must match the current
        // generation. If a reading tagged 4 arrives when the generation is 5, the previous process
        // list stays in place.
        if (reading.visibilityGeneration == 0 || reading.visibilityGeneration == generation)
            m_live.topProcesses = std::move(reading.topProcesses);
    } else {
        m_live.topProcesses.clear();
    }

    // Recorded from the reading before its parts move into the live state.
    record(reading);
    m_live.fans = std::move(reading.fans);
    m_live.sensors = std::move(reading.sensors);
    m_live.stats = std::move(reading.stats);
    updateMenuBarText();
    if (m_live.displays.anyVisible())
        bumpDisplayRevision();
}

std::uint64_t FanController::currentVisibilityGeneration()
{
    // With a poller, its own count is the reference. Without one, setLiveDisplay advances a local
    // count that takes its place.
    if (m_runsHardware || m_customPoller)
        if (auto* source = poller())
            return source->visibilityGeneration();
    return m_live.acceptedVisibilityGeneration;
}

void FanController::record(const HardwareReading& reading)
{
    const WallTime now = m_clock.wallNow();
    if (const auto power = reading.stats.systemPower) {
        // The interval is limited to 15 seconds, so a gap of a minute is charged as 15 and a clock
        // set back as 0. At 36 W, 10 seconds add 10 * 36 / 3600 = 0.1.
        double elapsed = Seconds(now - m_live.lastUpdate).count();
        elapsed = std::isnan(elapsed) ? 0 : std::clamp(elapsed, 0.0, 15.0);
        m_live.energyWh += elapsed * *power / 3600;
    }
    // Moved on even when the reading has no power value, so that the next one with power is not
    // charged for the time in between.
    m_live.lastUpdate = now;
    reading.appendHistory(m_live.history, now, clampedInterval(m_settings.updateInterval.peek()));
    m_historyStore->record(reading, now);

    std::size_t position = 0; // keys by their place in the reading, as the history does
    auto peak = [this, &position](std::string_view key, std::optional<double> value) {
        // Advanced before the value is checked, so a missing value does not shift the positions of
        // the keys after it.
        const auto at = position++;
        if (!value || !std::isfinite(*value))
            return;
        // The first finite value creates the entry, and later ones can only raise it.
        auto& kept = m_live.sessionPeaks.at(at, key, [&] { return *value; });
        kept = std::max(kept, *value);
    };
    for (const auto& fan : reading.fans)
        peak("fan." + std::to_string(fan.id), fan.currentRPM);
    for (const auto& sensor : reading.sensors)
        peak(sensor.id, sensor.value);
    const auto& stats = reading.stats;
    // Loads are fractions and are kept as percentages: 0.42 is recorded as 42. Memory below is
    // divided by 2^30, so 8589934592 becomes 8.
    peak("sys.cpu", stats.cpuLoad ? std::optional(*stats.cpuLoad * 100) : std::nullopt);
    peak("sys.gpu", stats.gpuLoad ? std::optional(*stats.gpuLoad * 100) : std::nullopt);
    peak("sys.power", stats.systemPower);
    peak("sys.mem", stats.memoryUsed ? std::optional(*stats.memoryUsed / 1073741824.0) : std::nullopt);
    peak("sys.battpct",
         stats.batteryPercent ? std::optional(static_cast<double>(*stats.batteryPercent)) : std::nullopt);
}

void FanController::bumpDisplayRevision()
{
    m_display.displayRevision.set(m_display.displayRevision.peek() + 1);
}

void FanController::setLiveDisplay(std::uintptr_t identity, bool visible)
{
    const bool wasEmpty = !m_live.displays.anyVisible();
    if (visible)
        m_live.displays.visible.insert(identity);
    else
        m_live.displays.visible.erase(identity);
    // Only the step from no display to the first one needs a bump; while one is visible,
    // applyReading bumps with each reading.
    if (wasEmpty && m_live.displays.anyVisible())
        bumpDisplayRevision();
    // The window has been painted: the launch's reading of the running applications may follow.
    if (visible && m_launch.runningAppsDeferred)
        postIfAlive([this] { endRunningAppsDeferral(); });
    if (!m_live.displays.anyVisible())
        m_live.topProcesses.clear();
    updateGPUSamplingFrequency();
    if (m_runsHardware || m_customPoller) {
        if (auto* source = poller()) {
            // Sampling is switched before the generation is read, so the stored number includes
            // any change that the switch makes.
            source->setProcessSampling(m_live.displays.anyVisible());
            m_live.acceptedVisibilityGeneration = source->visibilityGeneration();
        }
    } else {
        ++m_live.acceptedVisibilityGeneration;
    }
}

void FanController::updateGPUSamplingFrequency()
{
    if (!m_runsHardware)
        return;
    const auto& items = m_settings.menuBarConfig.peek().items;
    // The GPU readout in the menu bar needs fresh values even when no display is open.
    const bool high = m_live.displays.anyVisible() ||
                      std::find(items.begin(), items.end(), MenuBarConfig::Readout::gpuLoad) != items.end();
    if (auto* source = poller())
        source->setHighFrequencyGPU(high);
}

void FanController::rediscoverSensors()
{
    if (!m_runsHardware)
        return;
    if (auto* source = poller()) {
        // The new reading takes the same path as a polled one, so discovery, history and peaks are
        // all updated by it.
        source->rediscover(m_settings.showAllSensors.peek(),
                           whileAlive([this](HardwareReading reading) { applyReading(std::move(reading)); }));
    }
}

void FanController::updateMenuBarText()
{
    std::vector<std::string> items;
    for (const auto readout : m_settings.menuBarConfig.peek().items)
        items.push_back(formattedMenuBarReadout(readout));
    std::string text;
    for (const auto& item : items)
        text += (text.empty() ? "" : "  ") + item;
    // The items are moved away here, so the joined text has to be built first.
    m_display.menuBarItems.set(std::move(items));
    m_display.menuBarText.set(std::move(text));
    m_display.menuBarControlling.set(isControllingAnyFan());
}

std::string FanController::formattedMenuBarReadout(MenuBarConfig::Readout readout) const
{
    using Readout = MenuBarConfig::Readout;
    const auto& config = m_settings.menuBarConfig.peek();
    const auto& sensors = m_live.sensors;
    // A label is added only when two or more temperature readouts need telling apart; a single one
    // shows just its value.
    const auto temperatureCount =
        std::count_if(config.items.begin(), config.items.end(), [](Readout item) { return isTemperatureReadout(item); });
    const TemperatureUnit unit = m_settings.unit.peek();

    auto temperature = [&](const Sensor* sensor, std::string_view label) {
        const std::string value = sensor ? format(unit, sensor->value) : "—";
        return temperatureCount >= 2 ? std::string(label) + " " + value : value;
    };

    switch (readout) {
    case Readout::cpuTemp: {
        const Sensor* sensor = findSensor(sensors, "cpu.avg");
        return temperature(sensor ? sensor : findSensor(sensors, "cpu.max"), "CPU");
    }
    case Readout::gpuTemp: {
        const Sensor* sensor = findSensor(sensors, "gpu.avg");
        return temperature(sensor ? sensor : findSensor(sensors, "gpu.max"), "GPU");
    }
    case Readout::hottestTemp: {
        const Sensor* hottest = nullptr;
        // Sensors in the other group never count as the hottest, and on a tie the earlier one in
        // the list stays.
        for (const auto& sensor : sensors)
            if (sensor.group != SensorGroup::other && (!hottest || sensor.value > hottest->value))
                hottest = &sensor;
        return temperature(hottest, "Max");
    }
    case Readout::customSensor: {
        const Sensor* sensor = findSensor(sensors, config.customSensorID);
        return temperature(sensor, sensor ? sensor->name : "Sensor");
    }
    case Readout::fanRPM: {
        const auto rpm = fanFigure(m_live.fans, config.fanIndex, [](const Fan& fan) { return fan.currentRPM; });
        // The rpm is cut off, not rounded: 1999.7 shows as 1999. The percentage below is rounded,
        // so a fraction of 0.426 shows as 43%.
        if (!rpm || !std::isfinite(*rpm))
            return "— rpm";
        return fixed(std::trunc(*rpm), 0) + " rpm";
    }
    case Readout::fanPercent: {
        const auto fraction = fanFigure(m_live.fans, config.fanIndex, fanFraction);
        if (!fraction)
            return "Fan —";
        return fixed(std::round(*fraction * 100), 0) + "%";
    }
    case Readout::gpuLoad:
        if (!m_live.stats.gpuLoad)
            return "GPU —";
        return "GPU " + fixed(*m_live.stats.gpuLoad * 100, 0) + "%";
    case Readout::cpuLoad:
        if (!m_live.stats.cpuLoad)
            return "CPU —";
        return "CPU " + fixed(*m_live.stats.cpuLoad * 100, 0) + "%";
    case Readout::systemPower:
        if (!m_live.stats.systemPower)
            return "— W";
        return fixed(*m_live.stats.systemPower, 1) + " W";
    case Readout::batteryPercent:
        if (!m_live.stats.batteryPercent)
            return "Batt —";
        return std::to_string(*m_live.stats.batteryPercent) + "%";
    }
    return "—";
}

std::string FanController::modeDescription(FanId fan) const
{
    const auto& modes = m_modes.get();
    const auto found = modes.find(fan);
    if (found == modes.end())
        return "Auto";
    const FanMode& mode = found->second;
    // A mode may name a sensor that the current reading lacks; the description then says so and
    // does not show the raw ID.
    auto sensorName = [this](const std::string& sensorID) {
        const Sensor* sensor = findSensor(m_live.sensors, sensorID);
        return sensor ? sensor->name : std::string("Unavailable");
    };
    if (const auto* constant = mode.as<FanMode::Constant>())
        return "Constant " + (std::isfinite(constant->rpm) ? fixed(std::trunc(constant->rpm), 0) : "—") + " rpm";
    if (const auto* ramp = mode.as<FanMode::Sensor>())
        return "Sensor: " + sensorName(ramp->sensorID);
    if (const auto* curve = mode.as<FanMode::Curve>())
        return "Curve: " + sensorName(curve->sensorID);
    if (const auto* profile = mode.as<FanMode::Profile>())
        return "Profile: " + profile->profile.name;
    return "Auto";
}

std::string FanController::defaultSensorID() const
{
    // The sensors are a plain vector, so reading the revision is what lets a tracked caller notice
    // that they have changed.
    m_display.displayRevision.get();
    if (findSensor(m_live.sensors, "chip.max"))
        return "chip.max";
    if (findSensor(m_live.sensors, "cpu.avg"))
        return "cpu.avg";
    // With no preferred sensor the first one listed is used, and an empty string means there are
    // no sensors at all.
    return m_live.sensors.empty() ? std::string() : m_live.sensors.front().id;
}

} // namespace tavelin
