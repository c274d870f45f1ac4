#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/runtime/Clock.h"

namespace tavelin {

// Boot and wake times for the health report, by their documented names: "kern.boottime" is the
// boot time from /proc/stat ("btime"); "kern.waketime" has no Linux source and is always absent,
// as is any other name. Reads under a root folder ("/" live).
namespace PowerEvents {

std::optional<WallTime> time(std::string_view name, const std::filesystem::path& root);

} // namespace PowerEvents

} // namespace tavelin
