#pragma once

#include <string>

namespace tavelin {

// The result of evaluating a cooling profile once.
struct ProfileEvaluation
{
    // Demand in percent, 0...100, before governing.
    double rawDemand = 0;
    // The label of the input that decided the demand ("Chip (65°C)"), or why the fan runs at
    // maximum ("… — max speed").
    std::string winningInput;
    // The demand is 100 because an input could not be used.
    bool sensorMissing = false;
    // Inputs (enabled curves and the target) that gave a usable reading before evaluation ended.
    int availableSensorCount = 0;

    bool operator==(const ProfileEvaluation&) const = default;
};

} // namespace tavelin
