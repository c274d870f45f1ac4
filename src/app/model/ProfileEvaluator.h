#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/model/CoolingProfile.h"
#include "app/model/ProfileEvaluation.h"
#include "app/model/Sensor.h"
#include "app/model/TemperatureUnit.h"

namespace tavelin {

// A cooling profile made ready for the control tick, evaluating exactly as
// CoolingProfile::evaluate. Made once per profile and sensor discovery: it judges each enabled
// curve's points and the target's set point once, and gives every sensor identifier the
// evaluation may read (the curves' and the target's sensors, the chip aggregates, and the inputs
// of each aggregate) a slot, so that a tick reads values by slot rather than searching for
// identifiers. It keeps its own copy of the profile: a profile edited afterwards needs a new
// evaluator (compare profile()). Discovered identifiers and aggregate inputs are read only here,
// so a new discovery also needs a new evaluator. One thread.
class ProfileEvaluator
{
public:
    ProfileEvaluator(CoolingProfile profile,
                     const std::set<std::string>& discoveredSensorIDs,
                     const std::map<std::string, std::vector<std::string>>& aggregateInputs);

    const CoolingProfile& profile() const { return m_profile; }

    // The identifier read into each slot.
    const std::vector<std::string>& slotSensorIDs() const { return m_slotIDs; }

    // One evaluation over a value per slot (none where the sensor gave no reading); `values`
    // holds at least one entry per slot.
    ProfileEvaluation evaluate(const std::vector<std::optional<double>>& values,
                               const std::set<std::string>& degradedAggregates,
                               bool gpuPowerGated,
                               TemperatureUnit unit) const;

    // The same over one reading's sensors, each identifier at most once. Remembers where each
    // slot's sensor sat, so a reading shaped like the previous one costs one comparison per slot;
    // a sensor that moved or went is searched for again.
    ProfileEvaluation evaluate(const std::vector<Sensor>& sensors,
                               const std::set<std::string>& degradedAggregates,
                               bool gpuPowerGated,
                               TemperatureUnit unit);

private:
    static constexpr std::size_t none = static_cast<std::size_t>(-1);

    // One identifier as this discovery knows it.
    struct Input
    {
        std::string id;
        std::size_t slot = 0;
        bool discovered = false;
        bool graphics = false; // "gpu.max", "gpu.avg": they follow the power gate
        std::vector<std::size_t> aggregateSlots; // the inputs it is computed from, when listed
    };

    // Where a curve or the target reads: one identifier, or the chip as a whole.
    struct Source
    {
        std::size_t input = none; // none: the chip (both processor and graphics)
    };

    struct Curve
    {
        std::size_t index = 0; // in the profile's curves
        bool valid = false;
        Source source;
    };

    // The chip as a whole: its own aggregate, what its maximum is taken over, and the groups it
    // falls back to.
    struct Chip
    {
        std::size_t self = none;
        std::vector<std::size_t> inputs;
        std::size_t cpuMax = none;
        std::size_t cpuAvg = none;
        std::size_t gpuMax = none;
        std::size_t gpuAvg = none;
    };

    class Resolver;

    class Builder;

    CoolingProfile m_profile;
    std::vector<Curve> m_curves; // the enabled ones, in order
    bool m_targetEnabled = false;
    bool m_targetValid = false;
    Source m_target;
    Chip m_chip;
    std::vector<Input> m_inputs;
    std::vector<std::string> m_slotIDs;

    // evaluate(sensors): the values read and where each slot's sensor sat last.
    std::vector<std::optional<double>> m_values;
    std::vector<std::size_t> m_positions;
};

} // namespace tavelin
