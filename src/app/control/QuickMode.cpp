/*
 * Maps between individual fan modes and the three-way switch. Reading goes from modes to switch:
 * each fan's mode is reduced to a family, and the switch has a position only if one family
 * remains. Writing goes the other way, keeping the modes already in the requested family and
 * building new ones for the rest.
 */
#include "app/control/QuickMode.h"

#include "app/model/CoolingProfile.h"

#include <cmath>
#include <set>

namespace tavelin {

namespace {

FanMode modeOf(const Fan& fan, const std::map<FanId, FanMode>& modes)
{
    const auto found = modes.find(fan.id);
    return found == modes.end() ? FanMode(FanMode::Auto {}) : found->second;
}

QuickMode family(const FanMode& mode)
{
    if (mode.isAuto())
        return QuickMode::system;
    if (mode.as<FanMode::Constant>())
        return QuickMode::manual;
    // Whatever is neither automatic nor constant lands here, so a new kind of mode would count as
    // a curve until it gets its own test.
    return QuickMode::curve;
}

} // namespace

std::string_view rawValue(QuickMode mode)
{
    switch (mode) {
    case QuickMode::system:
        return "System";
    case QuickMode::manual:
        return "Manual";
    case QuickMode::curve:
        return "Curve";
    }
    return "System";
}

std::optional<QuickMode> quickModeFromRawValue(std::string_view text)
{
    for (const QuickMode mode : allQuickModes)
        if (rawValue(mode) == text)
            return mode;
    return std::nullopt;
}

std::optional<QuickMode> quickMode(const std::vector<Fan>& fans, const std::map<FanId, FanMode>& modes)
{
    std::set<QuickMode> seen;
    for (const Fan& fan : fans)
        seen.insert(family(modeOf(fan, modes)));
    // The set drops duplicates, so one element means all fans agree. Without fans it is empty and
    // the next check answers.
    if (seen.size() == 1)
        return *seen.begin();
    if (fans.empty())
        return QuickMode::system;
    return std::nullopt;
}

double manualQuickModeRPM(const Fan& fan)
{
    if (!std::isfinite(fan.currentRPM))
        return fan.maxRPM;
    // 1274 RPM gives 25.48, rounds to 25 and becomes 1250; 1275 gives 25.5 and becomes 1300.
    double rpm = std::round(fan.currentRPM / 50.0) * 50.0;
    if (rpm < fan.minRPM)
        rpm = fan.minRPM;
    if (rpm > fan.maxRPM)
        rpm = fan.maxRPM;
    return rpm;
}

std::map<FanId, FanMode> quickModeTargets(QuickMode mode, const std::vector<Fan>& fans, const std::map<FanId, FanMode>& modes)
{
    std::map<FanId, FanMode> result;
    if (mode == QuickMode::system)
        return result;
    for (const Fan& fan : fans) {
        const FanMode current = modeOf(fan, modes);
        // Keeping the current mode preserves a chosen speed or curve when the switch is pressed
        // again.
        if (family(current) == mode)
            result[fan.id] = current;
        else if (mode == QuickMode::manual)
            result[fan.id] = FanMode::Constant {manualQuickModeRPM(fan)};
        else
            result[fan.id] = FanMode::Profile {CoolingProfile::balanced()};
    }
    return result;
}

} // namespace tavelin
