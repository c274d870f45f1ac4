#pragma once

#include "platform/Uuid.h"
#include "platform/runtime/Clock.h"

#include <string>

namespace tavelin {

// A running schedule occurrence that is held back, for display: paused by the user
// (isExplicitPause) or overridden by a manual choice. Never stored.
struct PausedScheduleInfo
{
    Uuid ruleID;
    std::string ruleName;
    Uuid presetID;
    WallTime endsAt;
    bool isExplicitPause = false;
    bool operator==(const PausedScheduleInfo&) const = default;
};

} // namespace tavelin
