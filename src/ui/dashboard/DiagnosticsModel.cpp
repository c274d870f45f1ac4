/*
 * Turns a health report and the load state of the shutdown causes into the texts, symbols and
 * tints of the card. diagnosticsInput takes both from the controller, and diagnosticsModel maps
 * them without touching a widget or the controller. The report fills the badge and items, the load
 * state fills the button, message and events, and neither half depends on the other.
 */
#include "ui/dashboard/DiagnosticsModel.h"

#include "app/control/FanController.h"

#include <algorithm>

namespace tavelin {

namespace {

// Joins several lambdas into one callable whose overloads std::visit picks from. The visit below
// has no catch-all, so a new load state without a handler fails to compile.
template <class... Handlers> struct Overloaded : Handlers...
{
    using Handlers::operator()...;
};
template <class... Handlers> Overloaded(Handlers...) -> Overloaded<Handlers...>;

DiagnosticsItemRow itemRow(const HardwareHealthReport::Item& item)
{
    DiagnosticsItemRow row {item.id, "", Tint::green, item.title, item.detail};
    switch (item.severity) {
    case HardwareHealthReport::Severity::healthy:
        row.symbol = "checkmark.circle.fill";
        row.tint = Tint::green;
        break;
    case HardwareHealthReport::Severity::info:
        row.symbol = "info.circle.fill";
        row.tint = Tint::blue;
        break;
    case HardwareHealthReport::Severity::warning:
        row.symbol = "exclamationmark.triangle.fill";
        row.tint = Tint::orange;
        break;
    }
    return row;
}

} // namespace

DiagnosticsInput diagnosticsInput(const FanController& controller)
{
    return {controller.healthReport(), controller.shutdownCauseState()};
}

// Unknown leaves the switch instead of returning, so it shares the secondary tint with any value
// outside the enum.
Tint shutdownCategoryTint(ShutdownCauseCategory category)
{
    switch (category) {
    case ShutdownCauseCategory::normal:
        return Tint::green;
    case ShutdownCauseCategory::forced:
    case ShutdownCauseCategory::power:
        return Tint::orange;
    case ShutdownCauseCategory::thermal:
        return Tint::red;
    case ShutdownCauseCategory::unknown:
        break;
    }
    return Tint::secondary;
}

DiagnosticsModel diagnosticsModel(const HardwareHealthReport& report, const ShutdownCauseLoader::LoadState& state)
{
    DiagnosticsModel model;
    // Counts warnings alone: a report with two info items and one warning reads "1 warning" in
    // orange, and with only the info items it is green.
    const auto warnings = std::count_if(report.items.begin(), report.items.end(), [](const auto& item) {
        return item.severity == HardwareHealthReport::Severity::warning;
    });
    model.warningBadge =
        warnings == 0 ? "No warnings" : std::to_string(warnings) + " warning" + (warnings == 1 ? "" : "s");
    model.warningTint = warnings == 0 ? Tint::green : Tint::orange;
    for (const auto& item : report.items)
        model.items.push_back(itemRow(item));

    // Only Idle offers the first check. While loading, the button already reads "Refresh" but is
    // disabled, so a second query can't be requested from it; after a failure it is enabled again
    // for another try.
    model.shutdownButton = std::holds_alternative<ShutdownCauseLoader::Idle>(state) ? diagnosticsText::checkLogs
                                                                                     : diagnosticsText::refresh;
    model.shutdownButtonEnabled = !std::holds_alternative<ShutdownCauseLoader::Loading>(state);
    std::visit(Overloaded {
                   [&](const ShutdownCauseLoader::Idle&) { model.shutdownMessage = diagnosticsText::idle; },
                   [&](const ShutdownCauseLoader::Loading&) {
                       model.loading = true;
                       model.shutdownMessage = diagnosticsText::loading;
                   },
                   [&](const ShutdownCauseLoader::Loaded& loaded) {
                       // The message stays empty when there are events, since the card then hides
                       // the message row.
                       if (loaded.events.empty())
                           model.shutdownMessage = diagnosticsText::empty;
                       for (const auto& event : loaded.events)
                           model.events.push_back({event.id, std::string(rawValue(event.category)),
                                                   shutdownCategoryTint(event.category), event.summary, event.date});
                   },
                   [&](const ShutdownCauseLoader::Unavailable& unavailable) {
                       model.shutdownMessage = unavailable.message;
                   },
               },
               state);
    return model;
}

} // namespace tavelin
