#pragma once

#include "platform/Uuid.h"
#include "platform/runtime/Clock.h"

#include <string>

namespace tavelin {

// One concrete run of a weekly schedule rule: it covers startsAt <= t < endsAt. Never stored.
struct ScheduleOccurrence
{
    Uuid ruleID;
    std::string ruleName; // as stored, untrimmed
    Uuid presetID;
    WallTime startsAt;
    WallTime endsAt;
    bool operator==(const ScheduleOccurrence&) const = default;
};

} // namespace tavelin
