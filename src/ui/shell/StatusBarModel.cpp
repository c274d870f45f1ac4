/*
 * Produces the strip's texts in two steps: statusBarInput takes a snapshot of the controller's
 * values, and statusBarModel combines it with the machine's data and the current time. The second
 * step needs no controller, so its result depends on its arguments alone.
 */
#include "ui/shell/StatusBarModel.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "app/control/FanController.h"
#include "app/dashboard/DisplayFormat.h"
#include "app/hardware/MachineInfo.h"
#include "ui/common/NumberText.h"

namespace tavelin {

namespace {

struct HelperLook
{
    const char* text;
    Tint dot;
};

// Tests the alternatives one by one. The last return serves the error state, and would also catch
// a newly added state without any compile error, so add its test here.
HelperLook helperLook(const HelperState& state)
{
    if (std::holds_alternative<HelperStateChecking>(state))
        return {"Checking helper…", Tint::yellow};
    if (std::holds_alternative<HelperStateNotInstalled>(state))
        return {"Monitoring only", Tint::orange};
    if (std::holds_alternative<HelperStateOutdated>(state))
        return {"Helper outdated", Tint::orange};
    if (std::holds_alternative<HelperStateNotRunning>(state))
        return {"Helper not responding", Tint::orange};
    if (std::holds_alternative<HelperStateConnected>(state))
        return {"Helper connected", Tint::green};
    if (std::holds_alternative<HelperStateUnauthorized>(state))
        return {"Helper needs reinstall", Tint::orange};
    return {"Helper error", Tint::orange};
}

} // namespace

StatusBarInput statusBarInput(const FanController& controller)
{
    return {controller.helperState(), controller.updateInterval(), controller.startedAt()};
}

StatusBarModel statusBarModel(const StatusBarInput& input, const MachineInfo& machine, WallTime now)
{
    StatusBarModel model;
    // The divisor is 2 to the power 30: 17179869184 bytes become 16.0 before formatting.
    const std::string memory = numberText::gigabytes(static_cast<double>(machine.physicalMemory) / 1073741824.0);
    // A part the machine does not report (no model on many PCs) is left out, not shown empty.
    for (const std::string& part : {machine.chip, machine.model, memory}) {
        if (part.empty())
            continue;
        // The separator goes before every part but the first one kept, so a missing chip or model
        // leaves no stray dot.
        if (!model.machine.empty())
            model.machine += " · ";
        model.machine += part;
    }
    const HelperLook look = helperLook(input.helperState);
    model.helperText = look.text;
    model.helperDot = look.dot;
    model.updateInterval = input.updateInterval;
    const double seconds = std::chrono::duration<double>(now - input.startedAt).count();
    // The floor of 60 also covers a wall clock set back: both 12 and -300 seconds are formatted as
    // 60.
    model.session = "Session " + formatDuration(std::max(seconds, 60.0));
    return model;
}

} // namespace tavelin
