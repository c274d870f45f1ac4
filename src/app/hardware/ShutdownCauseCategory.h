#pragma once

#include <optional>
#include <string_view>

namespace tavelin {

// What kind of shutdown a cause code stands for; the raw values are the texts shown.
enum class ShutdownCauseCategory
{
    normal,  // "Normal"
    forced,  // "Forced / Hard"
    thermal, // "Thermal"
    power,   // "Power / Battery"
    unknown, // "Other"
};

std::string_view rawValue(ShutdownCauseCategory category);
// Exact raw text only ("Forced / Hard"); anything else is no category.
std::optional<ShutdownCauseCategory> shutdownCauseCategoryFromRawValue(std::string_view text);

} // namespace tavelin
