/*
 * Turns a profile's floor, enabled curves and target into one fan demand: the highest of them, or
 * 100 when a needed input cannot be used. The constructor runs Builder, which turns sensor
 * identifiers into inputs and slots, so evaluation can work with indices. evaluate(sensors) copies
 * one reading into the slots and hands them to evaluate(values), which asks a Resolver for the
 * Reading of each source and keeps a Label for the input in the lead. A Reading separates cases
 * that end differently: absent from the hardware, failed, and idle because graphics is powered
 * down.
 */
#include "app/model/ProfileEvaluator.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>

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
    // Matters for optional curves: false lets such a curve be skipped, true makes a missing value
    // end in maximum speed.
    bool existsOnHardware = false;
    std::optional<double> value;
    bool partialFailure = false;
    // Counts as an available input but asks for no cooling.
    bool powerGatedIdle = false;
};

// Both constants claim the hardware exists, so a failed aggregate is not skipped even for an
// optional curve.
const Reading partialFailure{true, std::nullopt, true, false};
const Reading powerGatedIdle{true, std::nullopt, false, true};

// Readings outside this range come from a sensor that is absent, asleep or broken; steering a fan
// by them would be worse than running it at full speed. The comparisons alone reject NaN and
// both infinities; this runs for every input of every aggregate on each tick.
bool plausible(double value)
{
    // Both limits are excluded: 1 and 130 are rejected, 129.9 is accepted.
    return value > 1 && value < 130;
}

// A powered-down graphics processor reports stale or near-zero values; only readings in this range
// still count as a live temperature.
bool liveWhileGated(const std::optional<double>& value)
{
    return value && std::isfinite(*value) && *value >= 10 && *value < 130;
}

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
    // Set for curve and curveIdle only, and points into the evaluator's own profile, which
    // outlives the label.
    const SensorCurve* curve = nullptr;
    // The unit follows the kind: percent for floor, a temperature for curve and target.
    double value = 0;

    std::string text(const CoolingProfile& profile, TemperatureUnit unit) const
    {
        switch (kind) {
        case Kind::idle:
            return "Idle";
        // Halves round away from zero, so a floor of 22.5 reads "Minimum floor (23%)".
        case Kind::floor:
            // value is the floor clamped to 0...100, so the whole number always fits.
            return withDetail("Minimum floor", std::to_string(static_cast<int>(std::round(value))) + "%");
        case Kind::curve:
            return withDetail(curve->name, format(unit, value));
        case Kind::curveIdle:
            return withDetail(curve->name, "idle");
        case Kind::target:
            // The optional target can be dereferenced because this kind is set only while the
            // target is enabled, which requires it to be present.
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
        // The 3 covers the two characters of " (" and the closing ")".
        text.reserve(name.size() + detail.size() + 3);
        text.append(name).append(" (").append(detail).append(")");
        return text;
    }
};

// `count` is the number of inputs that had worked before the evaluation gave up.
ProfileEvaluation maxSpeed(std::string label, int count)
{
    return ProfileEvaluation{100, std::move(label), true, count};
}

} // namespace

// Resolves identifiers to slots while the evaluator is made; each identifier gets one slot and
// one input however often it is named.
class ProfileEvaluator::Builder
{
public:
    Builder(ProfileEvaluator& evaluator,
            const std::set<std::string>& discovered,
            const std::map<std::string, std::vector<std::string>>& aggregateInputs)
        : m_evaluator(evaluator)
        , m_discovered(discovered)
        , m_aggregateInputs(aggregateInputs)
    {
    }

    // Only chip.max looks at the filter. With cpuOnly, cpu.max is used if discovered and cpu.avg
    // otherwise, even if that was not discovered either; the missing reading then shows up during
    // evaluation. The default Source returned for the whole chip has no input index, which is how
    // the Resolver recognises it.
    Source source(const std::string& id, std::optional<ChipSensorFilter> filter)
    {
        if (id != chipMax)
            return Source{input(id)};
        switch (filter.value_or(ChipSensorFilter::both)) {
        case ChipSensorFilter::cpuOnly:
            return Source{input(m_discovered.contains(cpuMax) ? cpuMax : cpuAvg)};
        case ChipSensorFilter::gpuOnly:
            return Source{input(m_discovered.contains(gpuMax) ? gpuMax : gpuAvg)};
        case ChipSensorFilter::both:
            break;
        }
        buildChip();
        return Source{};
    }

private:
    std::size_t slot(const std::string& id)
    {
        // The size before insertion is the next free index, so appending only for a new identifier
        // keeps each slot number equal to its position in m_slotIDs.
        const auto [found, added] = m_slots.emplace(id, m_evaluator.m_slotIDs.size());
        if (added)
            m_evaluator.m_slotIDs.push_back(id);
        return found->second;
    }

    std::size_t input(const std::string& id)
    {
        if (const auto found = m_inputs.find(id); found != m_inputs.end())
            return found->second;
        Input input;
        input.id = id;
        input.slot = slot(id);
        input.discovered = m_discovered.contains(id);
        input.graphics = id == gpuMax || id == gpuAvg;
        // The leaves get slots but no inputs of their own. An empty list leaves aggregateSlots
        // empty, and the identifier is then read directly.
        if (const auto listed = m_aggregateInputs.find(id); listed != m_aggregateInputs.end())
            for (const auto& leaf : listed->second)
                input.aggregateSlots.push_back(slot(leaf));
        m_evaluator.m_inputs.push_back(std::move(input));
        // Inputs are referred to by index because m_inputs may reallocate as it grows.
        m_inputs.emplace(id, m_evaluator.m_inputs.size() - 1);
        return m_evaluator.m_inputs.size() - 1;
    }

    void buildChip()
    {
        // Several curves may read the chip; a second pass would append its inputs again.
        if (m_chipBuilt)
            return;
        m_chipBuilt = true;
        Chip& chip = m_evaluator.m_chip;
        chip.self = input(chipMax);
        // A list for chip.max takes precedence even when empty. Without one, the discovered maxima
        // of processor and graphics stand in.
        if (const auto listed = m_aggregateInputs.find(chipMax); listed != m_aggregateInputs.end()) {
            for (const auto& id : listed->second)
                chip.inputs.push_back(input(id));
        } else {
            for (const std::string* id : {&cpuMax, &gpuMax})
                if (m_discovered.contains(*id))
                    chip.inputs.push_back(input(*id));
        }
        // Registered whether discovered or not, because the last fallback in resolveChip reads all
        // four by index. Those already known keep their existing input.
        chip.cpuMax = input(cpuMax);
        chip.cpuAvg = input(cpuAvg);
        chip.gpuMax = input(gpuMax);
        chip.gpuAvg = input(gpuAvg);
    }

    // The three references are borrowed; the builder lives only inside the evaluator's
    // constructor.
    ProfileEvaluator& m_evaluator;
    const std::set<std::string>& m_discovered;
    const std::map<std::string, std::vector<std::string>>& m_aggregateInputs;
    std::map<std::string, std::size_t, std::less<>> m_slots;
    std::map<std::string, std::size_t, std::less<>> m_inputs;
    bool m_chipBuilt = false;
};

// What the evaluation's sources read in one reading.
class ProfileEvaluator::Resolver
{
public:
    Resolver(const ProfileEvaluator& evaluator,
             const std::vector<std::optional<double>>& values,
             const std::set<std::string>& degraded,
             bool gpuPowerGated)
        : m_evaluator(evaluator)
        , m_values(values)
        , m_degraded(degraded)
        , m_gpuPowerGated(gpuPowerGated)
    {
    }

    Reading resolve(const Source& source) const
    {
        if (source.input == none)
            return resolveChip();
        return checkSingle(input(source.input));
    }

private:
    const Input& input(std::size_t index) const { return m_evaluator.m_inputs[index]; }
    const std::optional<double>& read(std::size_t slot) const { return m_values[slot]; }

    // Most readings have no degraded aggregate: then no identifier is looked up at all.
    bool degraded(const Input& input) const { return !m_degraded.empty() && m_degraded.contains(input.id); }

    // A degraded graphics aggregate is not treated as asleep, so it is reported as a failure
    // instead of idle.
    bool gatedGraphics(const Input& input) const { return m_gpuPowerGated && input.graphics && !degraded(input); }

    Reading checkSingle(const Input& input) const
    {
        // The gate comes before the aggregate's leaves, which may be stale while the power is off.
        // With the gate on, gpu.max at 45 still counts as 45, while 5 means idle although
        // plausible() would accept it.
        if (gatedGraphics(input)) {
            const auto& value = read(input.slot);
            return liveWhileGated(value) ? Reading{true, value, false, false} : powerGatedIdle;
        }
        if (degraded(input))
            return partialFailure;
        // The value is computed anew from the leaves, and one bad leaf fails the whole: 61, 64 and
        // 58 give 64, but 61, nothing and 58 give a partial failure. Starting from 0 works because
        // accepted leaves are above 1.
        if (!input.aggregateSlots.empty()) {
            double highest = 0;
            for (const std::size_t slot : input.aggregateSlots) {
                const auto& value = read(slot);
                if (!value || !plausible(*value))
                    return partialFailure;
                highest = std::max(highest, *value);
            }
            return Reading{true, highest, false, false};
        }
        const auto& value = read(input.slot);
        Reading reading;
        // A sensor that reports an implausible value still exists, so an optional curve on it is
        // not skipped.
        reading.existsOnHardware = value.has_value() || input.discovered;
        if (value && plausible(*value))
            reading.value = value;
        return reading;
    }

    // Tries three ways in order: the maximum over the chip's inputs, then its own aggregate value,
    // then the processor and graphics groups. A later way is tried only if the earlier one does
    // not apply, not when it fails.
    Reading resolveChip() const
    {
        const Chip& chip = m_evaluator.m_chip;
        const Input& self = input(chip.self);
        if (degraded(self))
            return partialFailure;

        if (!chip.inputs.empty()) {
            std::optional<double> highest;
            for (const std::size_t index : chip.inputs) {
                const Input& each = input(index);
                if (gatedGraphics(each)) {
                    // A sleeping graphics processor drops out of the maximum rather than failing it.
                    if (const auto& value = read(each.slot); liveWhileGated(value))
                        highest = std::max(highest.value_or(*value), *value);
                    continue;
                }
                const Reading reading = checkSingle(each);
                // One unusable input fails the chip, since the maximum of the rest could hide the
                // hottest part. With cpu.max at 70 and gpu.max at 0, the result is 70 if graphics
                // is gated and a failure if it is not.
                if (reading.partialFailure || !reading.value)
                    return partialFailure;
                highest = std::max(highest.value_or(*reading.value), *reading.value);
            }
            // Nothing collected means that every input was a sleeping graphics one; other inputs
            // either give a value or return above.
            return highest ? Reading{true, highest, false, false} : powerGatedIdle;
        }

        // A discovered chip.max without a usable value ends here with no reading; the groups are
        // not consulted.
        if (const auto& value = read(self.slot); value || self.discovered) {
            Reading reading;
            reading.existsOnHardware = true;
            if (value && plausible(*value))
                reading.value = value;
            return reading;
        }

        // No aggregate at all: the hotter of the processor and graphics groups, each taking its
        // average only when its maximum gives no reading.
        const auto group = [&](std::size_t maximum, std::size_t average) -> std::optional<double> {
            // Only a missing maximum brings in the average. A maximum of 0 with an average of 60
            // leaves the group without a reading.
            auto value = read(input(maximum).slot);
            if (!value)
                value = read(input(average).slot);
            return value && plausible(*value) ? value : std::nullopt;
        };
        const auto cpu = group(chip.cpuMax, chip.cpuAvg);
        const auto gpu = group(chip.gpuMax, chip.gpuAvg);
        Reading reading;
        if (cpu && gpu)
            reading.value = std::max(*cpu, *gpu);
        else if (cpu)
            reading.value = cpu;
        else if (gpu)
            reading.value = gpu;
        reading.existsOnHardware = input(chip.cpuMax).discovered || input(chip.cpuAvg).discovered ||
                                   input(chip.gpuMax).discovered || input(chip.gpuAvg).discovered ||
                                   reading.value.has_value();
        return reading;
    }

    const ProfileEvaluator& m_evaluator;
    const std::vector<std::optional<double>>& m_values;
    const std::set<std::string>& m_degraded;
    bool m_gpuPowerGated;
};

ProfileEvaluator::ProfileEvaluator(CoolingProfile profile,
                                   const std::set<std::string>& discoveredSensorIDs,
                                   const std::map<std::string, std::vector<std::string>>& aggregateInputs)
    : m_profile(std::move(profile))
{
    // The builder writes into this object's inputs, slots and chip while the curves and the target
    // are walked below.
    Builder builder(*this, discoveredSensorIDs, aggregateInputs);
    for (std::size_t i = 0; i < m_profile.curves.size(); ++i) {
        const SensorCurve& curve = m_profile.curves[i];
        if (!curve.enabled)
            continue;
        Curve prepared;
        // Disabled curves are left out, so positions differ: if curve 0 is off and curve 1 is on,
        // m_curves[0].index is 1.
        prepared.index = i;
        prepared.valid = curve.isValid();
        // An invalid curve ends the evaluation before its sensor is read.
        if (prepared.valid)
            prepared.source = builder.source(curve.sensorID, curve.chipFilter);
        m_curves.push_back(prepared);
    }
    m_targetEnabled = m_profile.targetTemp && m_profile.targetTemp->enabled;
    if (m_targetEnabled) {
        m_targetValid = m_profile.targetTemp->hasValidSetPoint();
        if (m_targetValid)
            m_target = builder.source(m_profile.targetTemp->sensorID, std::nullopt);
    }
    // Must follow the last builder.source() call, since each call can add slots and evaluate()
    // indexes these vectors without checking.
    m_values.resize(m_slotIDs.size());
    // Zero is only a first guess; evaluate() compares the identifier before using a position.
    m_positions.assign(m_slotIDs.size(), 0);
}

ProfileEvaluation ProfileEvaluator::evaluate(const std::vector<Sensor>& sensors,
                                             const std::set<std::string>& degradedAggregates,
                                             bool gpuPowerGated,
                                             TemperatureUnit unit)
{
    for (std::size_t slot = 0; slot < m_slotIDs.size(); ++slot) {
        const std::string& id = m_slotIDs[slot];
        std::size_t& position = m_positions[slot];
        // The bounds test comes first because this reading may hold fewer sensors than the last.
        if (position >= sensors.size() || sensors[position].id != id) {
            const auto found = std::find_if(sensors.begin(), sensors.end(), [&](const Sensor& s) { return s.id == id; });
            if (found == sensors.end()) {
                // Without the reset, a vanished sensor would keep steering the fan with its
                // previous value. The old position stays, as it is checked again next time.
                m_values[slot].reset();
                continue;
            }
            position = static_cast<std::size_t>(found - sensors.begin());
        }
        m_values[slot] = sensors[position].value;
    }
    return evaluate(m_values, degradedAggregates, gpuPowerGated, unit);
}

// Demand only rises from the floor through the curves to the target. A floor of 20, curves at 35
// and 50 and a target demand of 45 give 50, labelled by the second curve, with a count of 3.
ProfileEvaluation ProfileEvaluator::evaluate(const std::vector<std::optional<double>>& values,
                                             const std::set<std::string>& degradedAggregates,
                                             bool gpuPowerGated,
                                             TemperatureUnit unit) const
{
    const Resolver resolver(*this, values, degradedAggregates, gpuPowerGated);

    double demand = 0;
    Label label;
    // A non-finite floor acts as 0. A floor of 150 becomes 100 and -5 becomes 0, which keeps the
    // "Idle" label.
    if (std::isfinite(m_profile.floorPercent)) {
        demand = std::clamp(m_profile.floorPercent, 0.0, 100.0);
        if (demand != 0)
            label = Label{Label::Kind::floor, nullptr, demand};
    }

    // A floor alone is not enough: a profile with a floor of 30 and no enabled input still runs at
    // 100.
    if (m_curves.empty() && !m_targetEnabled)
        return maxSpeed("No active sensor inputs — max speed", 0);

    int count = 0;
    for (const Curve& prepared : m_curves) {
        const SensorCurve& curve = m_profile.curves[prepared.index];
        if (!prepared.valid)
            return maxSpeed(curve.name + " curve invalid — max speed", count);
        const Reading reading = resolver.resolve(prepared.source);
        if (reading.powerGatedIdle) {
            // Counting it keeps a profile whose only curve follows sleeping graphics from ending
            // as "No active sensors available".
            ++count;
            // Names the label only while nothing else has, so the first idle curve keeps it until
            // an input with a demand takes over.
            if (demand == 0 && label.kind == Label::Kind::idle)
                label = Label{Label::Kind::curveIdle, &curve, 0};
            continue;
        }
        // Skipped without being counted, so a profile whose curves are all skipped can still reach
        // the zero-count case below.
        if (curve.optionalOnHardware && !reading.existsOnHardware)
            continue;
        // The validity check above is the precondition of percentAssumingValid. An empty result is
        // treated like a missing reading.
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

    if (m_targetEnabled) {
        if (!m_targetValid)
            return maxSpeed("Target temperature invalid — max speed", count);
        // The target has no optional form: an absent sensor means maximum speed even when the
        // curves worked.
        const Reading reading = resolver.resolve(m_target);
        if (reading.powerGatedIdle) {
            ++count;
        } else if (reading.partialFailure || !reading.value) {
            return maxSpeed("Target sensor unavailable — max speed", count);
        } else {
            ++count;
            const double target = m_profile.targetTemp->demand(*reading.value);
            // Strictly less: a curve that ties with the target keeps the label.
            if (demand < target) {
                demand = target;
                label = Label{Label::Kind::target, nullptr, *reading.value};
            }
        }
    }

    // Reached when the target is off and each enabled curve was skipped as optional and absent.
    if (count == 0)
        return maxSpeed("No active sensors available — max speed", 0);
    // The floor was clamped earlier, but curve and target results were not, so this keeps
    // rawDemand within 0...100.
    return ProfileEvaluation{std::clamp(demand, 0.0, 100.0), label.text(m_profile, unit), false, count};
}

} // namespace tavelin
