#pragma once

#include "platform/runtime/Clock.h"

#include <cstdint>
#include <optional>
#include <string>

namespace tavelin {

// One running application as the running-application monitor saw it. Never stored.
struct RunningAppInfo
{
    std::string bundleID; // never empty; a desktop-file id stands in on Linux
    std::string name;     // display name, the bundle identifier when there is none
    std::int32_t pid = 0;
    std::optional<WallTime> launchDate;
    bool operator==(const RunningAppInfo&) const = default;
};

} // namespace tavelin
