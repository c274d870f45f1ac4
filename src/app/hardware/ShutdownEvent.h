#pragma once

#include <cstdint>
#include <string>

#include "app/hardware/ShutdownCauseCategory.h"
#include "platform/runtime/Clock.h"

namespace tavelin {

// One recent shutdown with its cause. `id` is the event's minute (whole minutes since 1970) + "#"
// + the code, so the same cause logged twice in one minute is one event.
struct ShutdownEvent
{
    std::string id;
    WallTime date;
    std::int64_t code = 0;
    ShutdownCauseCategory category = ShutdownCauseCategory::unknown;
    std::string summary;
    bool operator==(const ShutdownEvent&) const = default;
};

} // namespace tavelin
