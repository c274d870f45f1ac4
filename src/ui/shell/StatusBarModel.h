#pragma once

#include "app/model/HelperState.h"
#include "platform/runtime/Clock.h"
#include "ui/style/Tint.h"

#include <string>

namespace tavelin {

class FanController;
struct MachineInfo;

// The strip at the foot of the main window: the machine, the helper's state, the poll interval
// and how long the application has run. Qt-free; StatusBar draws it.
struct StatusBarInput
{
    HelperState helperState;
    double updateInterval = 2;
    WallTime startedAt;
    bool operator==(const StatusBarInput&) const = default;
};
StatusBarInput statusBarInput(const FanController& controller);

struct StatusBarModel
{
    std::string machine;
    std::string helperText;
    Tint helperDot = Tint::yellow;
    // Seconds, as stored; the view writes it in the locale's shortest form ("Every 0.5s").
    double updateInterval = 2;
    std::string session;
    bool operator==(const StatusBarModel&) const = default;
};

// `now` gives the session's length, never less than a minute.
StatusBarModel statusBarModel(const StatusBarInput& input, const MachineInfo& machine, WallTime now);

} // namespace tavelin
