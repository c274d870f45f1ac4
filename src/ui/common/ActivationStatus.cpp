/*
 * Derives what the activation rows say from a plain copy of the controller's state.
 * activationStatusInput() takes the copy, and build() works from it, the given time and the
 * wording alone, without reaching back to the controller. The status row comes from the first case
 * that matches, in the order override, app trigger, schedule; the row of paused schedules is
 * worked out independently, so either, both or neither may be present.
 */
#include "ui/common/ActivationStatus.h"

#include "app/control/FanController.h"

namespace tavelin {

// Copies each field the row builders read. A field added to the input has to be filled here too,
// or the rows see its default.
ActivationStatusInput activationStatusInput(const FanController& controller)
{
    ActivationStatusInput input;
    input.temporaryOverride = controller.temporaryOverride();
    input.activationSource = controller.activationSource();
    input.pendingActivationSource = controller.pendingActivationSource();
    input.hardwareControlReady = controller.isHardwareControlReady();
    input.pausedSchedules = controller.pausedSchedules();
    return input;
}

namespace {

std::optional<ActivationStatusRow> statusRow(const ActivationStatusInput& input, WallTime now, ActivationWording wording)
{
    const bool popover = wording == ActivationWording::popover;
    // A pending source takes precedence over the active one, so the row names what is about to
    // apply. The reference points into the input and is good only while that lives.
    const ActivationSource& displayed =
        input.pendingActivationSource ? *input.pendingActivationSource : input.activationSource;
    // False while a source is pending or the hardware is not ready; the rows then use their
    // waiting wording.
    const bool live = input.hardwareControlReady && !input.pendingActivationSource;
    ActivationStatusRow row;
    // A set override is shown whatever the displayed source says.
    if (input.temporaryOverride) {
        // Having an override set is not enough: it must also be the active source. Until then an
        // override to "Quiet" reads "Pending: Quiet" in orange.
        const bool applied =
            live && std::holds_alternative<ActivationSource::TemporaryOverrideCase>(input.activationSource.value);
        const Tint colour = applied ? Tint::accent : Tint::orange;
        row.kind = ActivationStatusRow::Kind::temporaryOverride;
        row.symbol = "timer";
        row.iconTint = colour;
        row.tint = colour;
        row.title = applied ? input.temporaryOverride->presetName : "Pending: " + input.temporaryOverride->presetName;
        row.trailing = "· " + input.temporaryOverride->remainingText(now);
        // The popover offers its action as a text, the other wording as a symbol, which therefore
        // needs a help text and an accessible name.
        if (popover) {
            row.actionText = activationText::end;
        } else {
            row.actionSymbol = "xmark.circle.fill";
            row.actionHelp = "End temporary override and re-evaluate rules";
            row.actionAccessibleName = "End temporary override";
        }
        return row;
    }
    // This row carries no action. The waiting state shows only in the title, since the teal tint
    // stays the same either way.
    if (const auto* app = std::get_if<ActivationSource::AppTrigger>(&displayed.value)) {
        row.kind = ActivationStatusRow::Kind::appTrigger;
        row.symbol = "app.badge.checkmark";
        row.iconTint = Tint::teal;
        row.tint = Tint::teal;
        row.textTint = Tint::teal;
        row.outlined = false;
        if (popover)
            row.title = (live ? "App trigger: " : "App trigger (waiting): ") + app->ruleName;
        else
            row.title = (live ? "App: " : "App (waiting): ") + app->ruleName;
        return row;
    }
    if (const auto* schedule = std::get_if<ActivationSource::WeeklySchedule>(&displayed.value)) {
        row.kind = ActivationStatusRow::Kind::schedule;
        row.symbol = "calendar.badge.clock";
        // While waiting only the icon turns orange; the row's own tint stays indigo.
        row.iconTint = live ? Tint::indigo : Tint::orange;
        row.tint = Tint::indigo;
        row.title = live ? schedule->ruleName : "Pending: " + schedule->ruleName;
        // The text is left open at its end, and the end time travels separately in endsAt instead
        // of being formatted here.
        row.trailing = popover ? "· until " : "· ";
        row.endsAt = schedule->endsAt;
        if (popover)
            row.actionText = activationText::pause;
        else
            row.actionSymbol = "pause.circle.fill";
        row.actionHelp = "Pause only this occurrence of " + schedule->ruleName;
        row.actionAccessibleName = "Pause " + schedule->ruleName;
        // Identifies the schedule the pause action applies to, as the title is only display text.
        row.ruleID = schedule->ruleID;
        return row;
    }
    // Other sources get no row. That includes a displayed temporary override when none is set in
    // the input.
    return std::nullopt;
}

std::optional<PausedSchedulesRow> pausedRow(const std::vector<PausedScheduleInfo>& paused, ActivationWording wording)
{
    if (paused.empty())
        return std::nullopt;
    const bool popover = wording == ActivationWording::popover;
    PausedSchedulesRow row;
    // A single entry is resumed by one direct action, so its rule is named in the label and asMenu
    // keeps its default.
    if (paused.size() == 1) {
        const PausedScheduleInfo& entry = paused.front();
        if (popover) {
            // Tells a schedule the user paused from one that is merely overridden: "Paused: Night"
            // against "Overridden: Night".
            row.label = (entry.isExplicitPause ? "Paused: " : "Overridden: ") + entry.ruleName;
            row.help = "Resume " + entry.ruleName;
        } else {
            row.label = entry.ruleName;
            row.help = "Resume " + entry.ruleName + " now";
        }
        row.accessibleName = "Resume " + entry.ruleName;
        row.items.push_back({activationText::resume, entry.ruleID});
        return row;
    }
    // From two entries on the label only counts them, for example "3 schedules paused" in the
    // popover and "3 paused" elsewhere, and the names move into the menu items.
    row.asMenu = true;
    row.label = std::to_string(paused.size()) + (popover ? " schedules paused" : " paused");
    if (!popover)
        row.help = "Resume paused schedules";
    for (const PausedScheduleInfo& entry : paused)
        row.items.push_back({"Resume " + entry.ruleName, entry.ruleID});
    // Comes last and has no rule ID, which sets it apart from the items that resume one schedule.
    row.items.push_back({activationText::resumeAll, std::nullopt});
    return row;
}

} // namespace

ActivationStatus ActivationStatus::build(const ActivationStatusInput& input, WallTime now, ActivationWording wording)
{
    return {statusRow(input, now, wording), pausedRow(input.pausedSchedules, wording)};
}

} // namespace tavelin
