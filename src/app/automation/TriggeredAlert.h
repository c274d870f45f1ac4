#pragma once

#include "platform/Uuid.h"
#include "platform/runtime/Clock.h"

#include <string>

namespace tavelin {

// One alert raised on one tick, handed to notification delivery; never stored. `id` is new for
// every alert and names its notification.
struct TriggeredAlert
{
    Uuid id;
    Uuid ruleID;
    std::string ruleName;
    std::string title;
    std::string body;
    bool playSound = false;
    WallTime date;
    bool operator==(const TriggeredAlert&) const = default;
};

} // namespace tavelin
