/*
 * Checks, without widgets, how a health report and a shutdown load state become the model that the
 * diagnostics card draws. Each test passes both to `diagnosticsModel` and leaves the half it isn't
 * testing empty or idle. The report decides the warning badge and the item rows, while the load
 * state decides the button, the message and the event rows. Texts and tints are compared exactly,
 * so a change of wording has to be made here too.
 */
#include "ui/dashboard/DiagnosticsModel.h"

#include <gtest/gtest.h>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

using Severity = HardwareHealthReport::Severity;

// Makes one item per severity, in the order given, with the index in its id: {healthy, warning}
// gives "item0" and "item1". The ids let a test tell whether the order was kept.
HardwareHealthReport report(std::vector<Severity> severities)
{
    HardwareHealthReport r;
    for (std::size_t i = 0; i < severities.size(); ++i)
        r.items.push_back({"item" + std::to_string(i), "Title " + std::to_string(i), "detail", severities[i]});
    return r;
}

TEST(DiagnosticsModelTest, WarningBadgeCountsWarningsAndEveryItemIsListed)
{
    // Only warnings count towards the badge. One is enough to turn it orange, and the noun follows
    // the number: "1 warning", "2 warnings". Informational items leave it green.
    const struct
    {
        std::vector<Severity> items;
        const char* badge;
        Tint tint;
    } cases[] = {
        {{}, "No warnings", Tint::green},
        {{Severity::healthy, Severity::info}, "No warnings", Tint::green},
        {{Severity::healthy, Severity::warning}, "1 warning", Tint::orange},
        {{Severity::warning, Severity::info, Severity::warning}, "2 warnings", Tint::orange},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.badge);
        const DiagnosticsModel model = diagnosticsModel(report(c.items), ShutdownCauseLoader::Idle {});
        EXPECT_EQ(model.warningBadge, c.badge);
        EXPECT_EQ(model.warningTint, c.tint);
        // Must hold before the loop below, which indexes the model's items by the report's
        // positions.
        ASSERT_EQ(model.items.size(), c.items.size()) << "healthy and informational items too";
        for (std::size_t i = 0; i < c.items.size(); ++i)
            EXPECT_EQ(model.items[i].id, "item" + std::to_string(i)) << "report order";
    }
    // One row of each severity, in report order, so index 0 is healthy, 1 informational and 2 a
    // warning.
    const auto rows = diagnosticsModel(report({Severity::healthy, Severity::info, Severity::warning}), {}).items;
    EXPECT_EQ(rows[0].symbol, "checkmark.circle.fill");
    EXPECT_EQ(rows[0].tint, Tint::green);
    EXPECT_EQ(rows[1].symbol, "info.circle.fill");
    EXPECT_EQ(rows[1].tint, Tint::blue);
    EXPECT_EQ(rows[2].symbol, "exclamationmark.triangle.fill");
    EXPECT_EQ(rows[2].tint, Tint::orange);
}

TEST(DiagnosticsModelTest, ShutdownSectionByLoadState)
{
    const WallTime date = WallTime {} + std::chrono::hours(490000);
    // The summary carries markup on purpose, to show further down that the model passes it on
    // untouched.
    const ShutdownEvent thermal {"8166#-3", date, -3, ShutdownCauseCategory::thermal, "Thermal <b>limit</b>"};
    // The button reads "Check Logs" only before the first query and "Refresh" in every later
    // state, and it is disabled only while loading. A finished query without entries gives a
    // message, whereas one with entries gives rows and an empty message.
    const struct
    {
        const char* name;
        ShutdownCauseLoader::LoadState state;
        const char* button;
        bool enabled;
        bool loading;
        const char* message;
        std::size_t events;
    } cases[] = {
        {"idle", ShutdownCauseLoader::Idle{}, "Check Logs", true, false,
         "Inspect the system journal for recent shutdown and restart causes.", 0},
        {"loading", ShutdownCauseLoader::Loading{}, "Refresh", false, true, "Inspecting the local system journal…", 0},
        {"loaded, nothing", ShutdownCauseLoader::Loaded{}, "Refresh", true, false,
         "No shutdown cause entries recorded in the last 7 days.", 0},
        {"loaded", ShutdownCauseLoader::Loaded{{thermal}}, "Refresh", true, false, "", 1},
        {"unavailable: the message as given",
         ShutdownCauseLoader::Unavailable{"Shutdown causes are unavailable (journalctl: no access)."}, "Refresh", true,
         false, "Shutdown causes are unavailable (journalctl: no access).", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DiagnosticsModel model = diagnosticsModel({}, c.state);
        EXPECT_EQ(model.shutdownButton, c.button);
        EXPECT_EQ(model.shutdownButtonEnabled, c.enabled);
        EXPECT_EQ(model.loading, c.loading);
        EXPECT_EQ(model.shutdownMessage, c.message);
        EXPECT_EQ(model.events.size(), c.events);
    }
    // The row keeps the event's id, summary and date as they are. Only the category is translated,
    // here to the text "Thermal" and a red tint. `at(0)` throws if the row is missing, instead of
    // reading past the end.
    const auto row = diagnosticsModel({}, ShutdownCauseLoader::Loaded {{thermal}}).events.at(0);
    EXPECT_EQ(row, (ShutdownEventRow {"8166#-3", "Thermal", Tint::red, "Thermal <b>limit</b>", date}));
}

TEST(DiagnosticsModelTest, CategoryBadges)
{
    // Forced and power share the orange tint, so only the text tells those two apart.
    const struct
    {
        ShutdownCauseCategory category;
        const char* text;
        Tint tint;
    } cases[] = {
        {ShutdownCauseCategory::normal, "Normal", Tint::green},
        {ShutdownCauseCategory::forced, "Forced / Hard", Tint::orange},
        {ShutdownCauseCategory::thermal, "Thermal", Tint::red},
        {ShutdownCauseCategory::power, "Power / Battery", Tint::orange},
        {ShutdownCauseCategory::unknown, "Other", Tint::secondary},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The cause code is 0 and the summary "s" in every case, so the badge can only come from
        // the category.
        const ShutdownEvent event {"e", WallTime {}, 0, c.category, "s"};
        const auto row = diagnosticsModel({}, ShutdownCauseLoader::Loaded {{event}}).events.at(0);
        EXPECT_EQ(row.badge, c.text);
        EXPECT_EQ(row.badgeTint, c.tint);
    }
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
