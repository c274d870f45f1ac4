/*
 * Evaluates a profile for a single reading by building a temporary ProfileEvaluator, looking up
 * one value for each sensor it names and passing them back to it.
 */
#include "app/model/CoolingProfile.h"
#include "app/model/ProfileEvaluator.h"

namespace tavelin {

ProfileEvaluation CoolingProfile::evaluate(const SensorValueLookup& sensorValue,
                                           const std::set<std::string>& discoveredSensorIDs,
                                           const std::map<std::string, std::vector<std::string>>& aggregateInputs,
                                           const std::set<std::string>& degradedAggregates,
                                           bool gpuPowerGated,
                                           TemperatureUnit unit) const
{
    const ProfileEvaluator evaluator(*this, discoveredSensorIDs, aggregateInputs);
    // Values are matched to slotSensorIDs() by position, so a sensor without a reading must still
    // add an empty entry or the later ones would shift. An empty lookup function counts as no
    // reading for any sensor, since calling it would throw.
    std::vector<std::optional<double>> values;
    values.reserve(evaluator.slotSensorIDs().size());
    for (const auto& sensorID : evaluator.slotSensorIDs())
        values.push_back(sensorValue ? sensorValue(sensorID) : std::nullopt);
    return evaluator.evaluate(values, degradedAggregates, gpuPowerGated, unit);
}

} // namespace tavelin
