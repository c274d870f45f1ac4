#include <algorithm>
#include <cmath>
#include <string_view>

#include "app/model/CoolingProfile.h"

namespace tavelin {

namespace {

const std::string chipMax = "chip.max";
const std::string cpuMax = "cpu.max";
const std::string cpuAvg = "cpu.avg";
const std::string gpuMax = "gpu.max";
const std::string gpuAvg = "gpu.avg";

// What one input reads in this evaluation.
struct Reading
{
    bool existsOnHardware = false;
    std::optional<double> value;
    bool partialFailure = false;
    bool powerGatedIdle = false;
};

const Reading partialFailure{true, std::nullopt, true, false};
const Reading powerGatedIdle{true, std::nullopt, false, true};

// Readings outside this range come from a sensor that is absent, asleep or broken; steering a fan
// by them would be worse than running it at full speed. The comparisons alone reject NaN and
// both infinities; this runs for every input of every aggregate on each tick.
bool plausible(double value)
{
    return value > 1 && value < 130;
}

// A powered-down graphics processor reports stale or near-zero values; only readings in this range
// still count as a live temperature.
bool liveWhileGated(const std::optional<double>& value)
{
    return value && std::isfinite(*value) && *value >= 10 && *value < 130;
}

bool isGraphicsAggregate(const std::string& id)
{
    return id == gpuMax || id == gpuAvg;
}

class SensorResolver
{
public:
    SensorResolver(const SensorValueLookup& sensorValue,
                   const std::set<std::string>& discovered,
                   const std::map<std::string, std::vector<std::string>>& aggregateInputs,
                   const std::set<std::string>& degraded,
                   bool gpuPowerGated)
        : m_sensorValue(sensorValue)
        , m_discovered(discovered)
        , m_aggregateInputs(aggregateInputs)
        , m_degraded(degraded)
        , m_gpuPowerGated(gpuPowerGated)
    {
    }

    Reading resolve(const std::string& id, std::optional<ChipSensorFilter> filter) const
    {
        if (id != chipMax)
            return checkSingle(id);
        switch (filter.value_or(ChipSensorFilter::both)) {
        case ChipSensorFilter::cpuOnly:
            return checkSingle(m_discovered.contains(cpuMax) ? cpuMax : cpuAvg);
        case ChipSensorFilter::gpuOnly:
            return checkSingle(m_discovered.contains(gpuMax) ? gpuMax : gpuAvg);
        case ChipSensorFilter::both:
            break;
        }
        return resolveChip();
    }

private:
    std::optional<double> read(const std::string& id) const { return m_sensorValue ? m_sensorValue(id) : std::nullopt; }

    bool gatedGraphics(const std::string& id) const
    {
        return m_gpuPowerGated && isGraphicsAggregate(id) && !m_degraded.contains(id);
    }

    Reading checkSingle(const std::string& id) const
    {
        if (gatedGraphics(id)) {
            const auto value = read(id);
            return liveWhileGated(value) ? Reading{true, value, false, false} : powerGatedIdle;
        }
        if (m_degraded.contains(id))
            return partialFailure;
        if (const auto inputs = m_aggregateInputs.find(id);
            inputs != m_aggregateInputs.end() && !inputs->second.empty()) {
            double highest = 0;
            for (const auto& input : inputs->second) {
                const auto value = read(input);
                if (!value || !plausible(*value))
                    return partialFailure;
                highest = std::max(highest, *value);
            }
            return Reading{true, highest, false, false};
        }
        const auto value = read(id);
        Reading reading;
        reading.existsOnHardware = value.has_value() || m_discovered.contains(id);
        if (value && plausible(*value))
            reading.value = value;
        return reading;
    }

    Reading resolveChip() const
    {
        if (m_degraded.contains(chipMax))
            return partialFailure;

        std::vector<std::string> fallbackInputs;
        const std::vector<std::string>* inputs = nullptr;
        if (const auto listed = m_aggregateInputs.find(chipMax); listed != m_aggregateInputs.end()) {
            inputs = &listed->second;
        } else {
            for (const std::string* id : {&cpuMax, &gpuMax})
                if (m_discovered.contains(*id))
                    fallbackInputs.push_back(*id);
            inputs = &fallbackInputs;
        }

        if (!inputs->empty()) {
            std::optional<double> highest;
            for (const auto& input : *inputs) {
                if (gatedGraphics(input)) {
                    // A sleeping graphics processor drops out of the maximum rather than failing it.
                    if (const auto value = read(input); liveWhileGated(value))
                        highest = std::max(highest.value_or(*value), *value);
                    continue;
                }
                const Reading reading = checkSingle(input);
                if (reading.partialFailure || !reading.value)
                    return partialFailure;
                highest = std::max(highest.value_or(*reading.value), *reading.value);
            }
            return highest ? Reading{true, highest, false, false} : powerGatedIdle;
        }

        if (const auto value = read(chipMax); value || m_discovered.contains(chipMax)) {
            Reading reading;
            reading.existsOnHardware = true;
            if (value && plausible(*value))
                reading.value = value;
            return reading;
        }

        // No aggregate at all: the hotter of the processor and graphics groups, each taking its
        // average only when its maximum gives no reading.
        const auto group = [&](const std::string& maximum, const std::string& average) -> std::optional<double> {
            auto value = read(maximum);
            if (!value)
                value = read(average);
            return value && plausible(*value) ? value : std::nullopt;
        };
        const auto cpu = group(cpuMax, cpuAvg);
        const auto gpu = group(gpuMax, gpuAvg);
        Reading reading;
        if (cpu && gpu)
            reading.value = std::max(*cpu, *gpu);
        else if (cpu)
            reading.value = cpu;
        else if (gpu)
            reading.value = gpu;
        reading.existsOnHardware = m_discovered.contains(cpuMax) || m_discovered.contains(cpuAvg) ||
                                   m_discovered.contains(gpuMax) || m_discovered.contains(gpuAvg) ||
                                   reading.value.has_value();
        return reading;
    }

    const SensorValueLookup& m_sensorValue;
    const std::set<std::string>& m_discovered;
    const std::map<std::string, std::vector<std::string>>& m_aggregateInputs;
    const std::set<std::string>& m_degraded;
    bool m_gpuPowerGated;
};

// The winning input, turned into text only once at the end: most evaluations change it several
// times and the text is shown at most once per tick.
struct Label
{
    enum class Kind
    {
        idle,
        floor,
        curve,
        curveIdle,
        target,
    };
    Kind kind = Kind::idle;
    const SensorCurve* curve = nullptr;
    double value = 0;

    std::string text(const CoolingProfile& profile, TemperatureUnit unit) const
    {
        switch (kind) {
        case Kind::idle:
            return "Idle";
        case Kind::floor:
            // value is the floor clamped to 0...100, so the whole number always fits.
            return withDetail("Minimum floor", std::to_string(static_cast<int>(std::round(value))) + "%");
        case Kind::curve:
            return withDetail(curve->name, format(unit, value));
        case Kind::curveIdle:
            return withDetail(curve->name, "idle");
        case Kind::target:
            return withDetail("Target " + format(unit, profile.targetTemp->targetTemp), format(unit, value));
        }
        return "Idle";
    }

private:
    // "name (detail)" in one allocation: most labels outgrow the short-string buffer, and a chain
    // of operator+ reallocated once per piece on every tick.
    static std::string withDetail(std::string_view name, std::string_view detail)
    {
        std::string text;
        text.reserve(name.size() + detail.size() + 3);
        text.append(name).append(" (").append(detail).append(")");
        return text;
    }
};

ProfileEvaluation maxSpeed(std::string label, int count)
{
    return ProfileEvaluation{100, std::move(label), true, count};
}

} // namespace

ProfileEvaluation CoolingProfile::evaluate(const SensorValueLookup& sensorValue,
                                           const std::set<std::string>& discoveredSensorIDs,
                                           const std::map<std::string, std::vector<std::string>>& aggregateInputs,
                                           const std::set<std::string>& degradedAggregates,
                                           bool gpuPowerGated,
                                           TemperatureUnit unit) const
{
    const SensorResolver resolver(sensorValue, discoveredSensorIDs, aggregateInputs, degradedAggregates, gpuPowerGated);

    double demand = 0;
    Label label;
    if (std::isfinite(floorPercent)) {
        demand = std::clamp(floorPercent, 0.0, 100.0);
        if (demand != 0)
            label = Label{Label::Kind::floor, nullptr, demand};
    }

    const bool targetEnabled = targetTemp && targetTemp->enabled;
    const bool anyCurveEnabled = std::any_of(curves.begin(), curves.end(), [](const auto& c) { return c.enabled; });
    if (!anyCurveEnabled && !targetEnabled)
        return maxSpeed("No active sensor inputs — max speed", 0);

    int count = 0;
    for (const auto& curve : curves) {
        if (!curve.enabled)
            continue;
        if (!curve.isValid())
            return maxSpeed(curve.name + " curve invalid — max speed", count);
        const Reading reading = resolver.resolve(curve.sensorID, curve.chipFilter);
        if (reading.powerGatedIdle) {
            ++count;
            if (demand == 0 && label.kind == Label::Kind::idle)
                label = Label{Label::Kind::curveIdle, &curve, 0};
            continue;
        }
        if (curve.optionalOnHardware && !reading.existsOnHardware)
            continue;
        const auto percent = reading.partialFailure || !reading.value ? std::nullopt : curve.percentAssumingValid(*reading.value);
        if (!percent)
            return maxSpeed(curve.name + " unavailable — max speed", count);
        ++count;
        // Less or equal: a later curve that ties, or a curve at exactly the floor, names the demand.
        if (demand <= *percent) {
            demand = *percent;
            label = Label{Label::Kind::curve, &curve, *reading.value};
        }
    }

    if (targetEnabled) {
        if (!targetTemp->hasValidSetPoint())
            return maxSpeed("Target temperature invalid — max speed", count);
        const Reading reading = resolver.resolve(targetTemp->sensorID, std::nullopt);
        if (reading.powerGatedIdle) {
            ++count;
        } else if (reading.partialFailure || !reading.value) {
            return maxSpeed("Target sensor unavailable — max speed", count);
        } else {
            ++count;
            const double target = targetTemp->demand(*reading.value);
            // Strictly less: a curve that ties with the target keeps the label.
            if (demand < target) {
                demand = target;
                label = Label{Label::Kind::target, nullptr, *reading.value};
            }
        }
    }

    if (count == 0)
        return maxSpeed("No active sensors available — max speed", 0);
    return ProfileEvaluation{std::clamp(demand, 0.0, 100.0), label.text(*this, unit), false, count};
}

} // namespace tavelin
