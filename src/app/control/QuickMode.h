#pragma once

#include "app/model/Fan.h"
#include "app/model/FanMode.h"

#include <array>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

namespace tavelin {

// The all-fans quick switch: every fan on the Mac's own control, at a fixed speed, or on a
// temperature-driven mode. Raw values are the switch's labels; parsing is exact.
enum class QuickMode
{
    system,
    manual,
    curve,
};

inline constexpr std::array<QuickMode, 3> allQuickModes {QuickMode::system, QuickMode::manual, QuickMode::curve};

std::string_view rawValue(QuickMode mode);
std::optional<QuickMode> quickModeFromRawValue(std::string_view text);

// The quick mode all live fans share (a fan without a mode counts as automatic); none when they
// differ, `system` when there are no fans.
std::optional<QuickMode> quickMode(const std::vector<Fan>& fans, const std::map<FanId, FanMode>& modes);

// The fixed speed the Manual switch gives a fan: its current speed to the nearest 50 RPM (halves
// away from zero), then raised to its minimum and lowered to its maximum. A speed that cannot be
// read gives the maximum, so switching never slows a fan whose speed is unknown.
double manualQuickModeRPM(const Fan& fan);

// The per-fan modes the Manual or Curve switch asks for, one entry per live fan: fans already in
// the target family keep their mode. `system` gives none (it applies the Automatic preset).
std::map<FanId, FanMode> quickModeTargets(QuickMode mode, const std::vector<Fan>& fans, const std::map<FanId, FanMode>& modes);

} // namespace tavelin
