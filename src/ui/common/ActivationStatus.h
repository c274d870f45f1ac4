#pragma once

#include "app/automation/ActivationSource.h"
#include "app/automation/PausedScheduleInfo.h"
#include "app/automation/TemporaryOverride.h"
#include "platform/Uuid.h"
#include "platform/runtime/Clock.h"
#include "ui/style/Tint.h"

#include <optional>
#include <string>
#include <vector>

namespace tavelin {

class FanController;

// What is choosing the active preset right now (a temporary override, an app trigger, a weekly
// schedule) and which schedule occurrences are held back, as both the popover's banner and the
// main window's preset bar show them. The two agree on every state and condition and differ only
// in wording and shape, so one builder serves both, told which wording to use. Qt-free.

struct ActivationStatusInput
{
    std::optional<TemporaryOverride> temporaryOverride;
    ActivationSource activationSource;
    std::optional<ActivationSource> pendingActivationSource;
    bool hardwareControlReady = false;
    std::vector<PausedScheduleInfo> pausedSchedules;
    bool operator==(const ActivationStatusInput&) const = default;
};
ActivationStatusInput activationStatusInput(const FanController& controller);

// The popover's rows ("App trigger: …", "· until 18:00", "End") or the preset bar's capsules
// ("App: …", "· 18:00", symbol buttons).
enum class ActivationWording
{
    popover,
    presetBar,
};

// The status row (popover) or capsule (bar).
struct ActivationStatusRow
{
    enum class Kind
    {
        temporaryOverride,
        appTrigger,
        schedule,
    };
    Kind kind = Kind::temporaryOverride;
    std::string symbol;
    Tint iconTint = Tint::accent;
    // The fill; the bar also outlines in it unless `outlined` is false.
    Tint tint = Tint::accent;
    bool outlined = true;
    // The app trigger's text is in its tint; the others in the primary colour.
    Tint textTint = Tint::primary;
    std::string title;
    // Secondary text after the title: "· " and the time left for an override. For a schedule it
    // is the lead-in only ("· until " or "· ") and the view adds `endsAt` in the locale's short time.
    std::string trailing;
    std::optional<WallTime> endsAt;
    // The trailing action (end the override, pause the occurrence); none for an app trigger. The
    // popover names it in text, the bar shows a symbol.
    std::string actionText;
    std::string actionSymbol;
    std::string actionHelp;
    std::string actionAccessibleName;
    std::optional<Uuid> ruleID;
    bool operator==(const ActivationStatusRow&) const = default;
};

struct ResumeItem
{
    std::string title;
    // None resumes them all.
    std::optional<Uuid> ruleID;
    bool operator==(const ResumeItem&) const = default;
};

// One paused schedule: a row with its name and "Resume"; several: a "Resume" menu (a divider
// stands before "Resume All").
struct PausedSchedulesRow
{
    bool asMenu = false;
    std::string label;
    std::string help;
    std::string accessibleName;
    std::vector<ResumeItem> items;
    bool operator==(const PausedSchedulesRow&) const = default;
};

struct ActivationStatus
{
    std::optional<ActivationStatusRow> status;
    std::optional<PausedSchedulesRow> paused;

    // The popover shows its banner area while this holds (or while the thermal guard is active).
    bool hasBanner() const { return status || paused; }

    // `now` gives an override its time left.
    static ActivationStatus build(const ActivationStatusInput& input, WallTime now, ActivationWording wording);

    bool operator==(const ActivationStatus&) const = default;
};

namespace activationText {
inline constexpr const char* resume = "Resume";
inline constexpr const char* resumeAll = "Resume All";
inline constexpr const char* end = "End";
inline constexpr const char* pause = "Pause";
inline constexpr const char* pausedSymbol = "pause.circle";
} // namespace activationText

} // namespace tavelin
