#pragma once

#include "platform/Uuid.h"

#include <string>

namespace tavelin {

// Two enabled, valid weekly schedule rules whose windows overlap on one weekday, in minutes of
// that day [startMinute, endMinute). Reported to the user, never resolved. Not stored.
struct ScheduleConflict
{
    Uuid firstRuleID;  // earlier in the examined list
    Uuid secondRuleID; // later in the list
    int weekday = 1;   // 1 = Sunday ... 7 = Saturday
    int startMinute = 0;
    int endMinute = 0; // exclusive, up to 1440

    // "<first>-<second>-<weekday>-<start>-<end>", the identity lists key on.
    std::string id() const;
    bool operator==(const ScheduleConflict&) const = default;
};

} // namespace tavelin
