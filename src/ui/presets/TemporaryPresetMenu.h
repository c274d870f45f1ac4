#pragma once

#include "app/automation/RunningAppInfo.h"
#include "app/automation/TemporaryOverride.h"
#include "app/model/Preset.h"
#include "platform/calendar/Calendar.h"
#include "ui/presets/PresetChip.h"

#include <functional>
#include <vector>

class QMenu;

namespace tavelin {

class Clock;
class FanController;

// Where the temporary-preset items read the time, the calendar and the running applications, and
// what choosing one does.
struct TemporaryPresetMenuSource
{
    std::function<WallTime()> now;
    std::function<const Calendar&()> calendar;
    std::function<std::vector<RunningAppInfo>()> apps;
    std::function<void(const Preset&, const TemporaryOverride::Expiry&)> apply;
};
// The controller's: its clock, calendar and user applications, and applyTemporary.
TemporaryPresetMenuSource temporaryPresetMenuSource(FanController& controller, const Clock& clock);

// Fills `menu` with the items that apply `preset` for a while ("For 15 minutes" … "Until 18:00",
// then "Until app quits" with one item per application) every time it is about to show, so "Until
// 18:00" and the applications are those of the moment it opens; until then it holds the timed
// items alone, since listing the applications reads every process.
void fillTemporaryPresetMenu(QMenu& menu, const Preset& preset, const TemporaryPresetMenuSource& source);

// The same as the filler the preset bar and its chips take.
TemporaryMenuFiller temporaryPresetMenuFiller(TemporaryPresetMenuSource source);

} // namespace tavelin
