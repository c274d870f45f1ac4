/*
 * Checks the rows that the popover shows about what is controlling the fans: a status row for a
 * trigger, schedule or override, and a row for schedules that are paused. Each test fills an
 * ActivationStatusInput and passes it to ActivationStatus::build with a fixed time. The build
 * result is plain text, tints and rule identifiers, so no widget is needed. Both rows are optional
 * and independent of each other.
 */
#include "ui/common/ActivationStatus.h"

#include <gtest/gtest.h>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

using namespace std::chrono_literals;

// A fixed instant that is also passed to build, so the remaining times come out exact.
const WallTime now = WallTime {} + 1000h;
const Uuid rule = Uuid::random();

TemporaryOverride overrideUntil(TemporaryOverride::Expiry expiry)
{
    return {Uuid::random(), "Quiet", std::move(expiry)};
}

// The popover's rows: titles, tints and actions for every source, live or waiting.
TEST(ActivationStatusTest, PopoverStatusRowBySource)
{
    using Kind = ActivationStatusRow::Kind;
    const ActivationSource schedule = ActivationSource::weeklySchedule(rule, "Nights", now + 2h);
    const ActivationSource app = ActivationSource::appTrigger(rule, "Xcode");
    // Takes any duration, so cases can be written in hours, minutes or seconds from now.
    const auto deadline = [](auto in) { return overrideUntil(TemporaryOverride::Deadline {now + in}); };
    const struct
    {
        const char* name;
        std::function<void(ActivationStatusInput&)> set;
        // No value means that no status row is expected, and the texts and tints after it are then
        // not compared.
        std::optional<Kind> kind;
        std::string title;
        std::string trailing;
        Tint iconTint;
        Tint fill;
        Tint text;
        std::string action;
    } cases[] = {
        {"manual default", [](ActivationStatusInput&) {}, std::nullopt, "", "", {}, {}, {}, ""},
        {"power source", [](auto& i) { i.activationSource = ActivationSource::powerSource({}); }, std::nullopt, "", "",
         {}, {}, {}, ""},
        {"live app trigger", [&](auto& i) { i.activationSource = app; }, Kind::appTrigger, "App trigger: Xcode", "",
         Tint::teal, Tint::teal, Tint::teal, ""},
        {"waiting app trigger", [&](auto& i) { i.pendingActivationSource = app; }, Kind::appTrigger,
         "App trigger (waiting): Xcode", "", Tint::teal, Tint::teal, Tint::teal, ""},
        {"live schedule", [&](auto& i) { i.activationSource = schedule; }, Kind::schedule, "Nights", "· until ",
         Tint::indigo, Tint::indigo, Tint::primary, "Pause"},
        {"pending schedule: orange icon on indigo", [&](auto& i) { i.pendingActivationSource = schedule; },
         Kind::schedule, "Pending: Nights", "· until ", Tint::orange, Tint::indigo, Tint::primary, "Pause"},
        {"applied override, 90 minutes",
         [&](auto& i) {
             // An override counts as applied only if the activation source says so as well. 90
             // minutes read "1h 30m left".
             i.temporaryOverride = deadline(90min);
             i.activationSource = ActivationSource::temporaryOverride();
         },
         Kind::temporaryOverride, "Quiet", "· 1h 30m left", Tint::accent, Tint::accent, Tint::primary, "End"},
        {"override hides the schedule, two hours",
         [&](auto& i) {
             // The schedule is still the live source, so the override is pending, yet it takes the
             // row from the schedule. Whole hours drop the minutes: "2h left".
             i.temporaryOverride = deadline(2h);
             i.activationSource = schedule;
         },
         Kind::temporaryOverride, "Pending: Quiet", "· 2h left", Tint::orange, Tint::orange, Tint::primary, "End"},
        {"override under a minute",
         [&](auto& i) {
             // 30 seconds read "1m left", not "0m".
             i.temporaryOverride = deadline(30s);
             i.activationSource = ActivationSource::temporaryOverride();
         },
         Kind::temporaryOverride, "Quiet", "· 1m left", Tint::accent, Tint::accent, Tint::primary, "End"},
        {"override while the hardware is not ready",
         [&](auto& i) {
             i.temporaryOverride =
                 overrideUntil(TemporaryOverride::UntilAppQuits {{"org.gimp.GIMP", "GIMP", 42, std::nullopt}});
             i.activationSource = ActivationSource::temporaryOverride();
             // Overrides the value set in the loop: the source says the override is applied, but
             // without hardware control it is shown as pending.
             i.hardwareControlReady = false;
         },
         Kind::temporaryOverride, "Pending: Quiet", "· until GIMP quits", Tint::orange, Tint::orange, Tint::primary,
         "End"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ActivationStatusInput input;
        // Set before the case's own change, so that a case can turn it off again.
        input.hardwareControlReady = true;
        c.set(input);
        const ActivationStatus status = ActivationStatus::build(input, now, ActivationWording::popover);
        EXPECT_EQ(status.hasBanner(), c.kind.has_value());
        // Has to stop here on a mismatch, because the row is dereferenced below.
        ASSERT_EQ(status.status.has_value(), c.kind.has_value());
        if (!c.kind)
            continue;
        EXPECT_EQ(status.status->kind, *c.kind);
        EXPECT_EQ(status.status->title, c.title);
        EXPECT_EQ(status.status->trailing, c.trailing);
        EXPECT_EQ(status.status->iconTint, c.iconTint);
        EXPECT_EQ(status.status->tint, c.fill);
        EXPECT_EQ(status.status->textTint, c.text);
        EXPECT_EQ(status.status->actionText, c.action);
        EXPECT_TRUE(status.status->actionSymbol.empty()) << "the popover names its actions in text";
    }
}

TEST(ActivationStatusTest, PopoverPausedRowAndTwoRows)
{
    ActivationStatusInput input;
    input.hardwareControlReady = true;
    // The last field tells who stopped the schedule: true for the user, which reads "Paused",
    // false for the rules, which reads "Overridden".
    const PausedScheduleInfo nights {Uuid::random(), "Nights", Preset::quiet().id, now + 1h, false};
    const PausedScheduleInfo lunch {Uuid::random(), "Lunch", Preset::quiet().id, now + 1h, true};

    input.pausedSchedules = {nights};
    ActivationStatus status = ActivationStatus::build(input, now, ActivationWording::popover);
    EXPECT_TRUE(status.hasBanner()) << "paused schedules alone make a banner";
    EXPECT_FALSE(status.status);
    ASSERT_TRUE(status.paused);
    EXPECT_EQ(status.paused->label, "Overridden: Nights") << "overridden by the rules, not paused by the user";
    EXPECT_EQ(status.paused->help, "Resume Nights");
    EXPECT_EQ(status.paused->accessibleName, "Resume Nights");
    // With a single schedule the label already names it, so the action is just "Resume", tied to
    // that schedule's rule.
    EXPECT_EQ(status.paused->items, (std::vector<ResumeItem> {{"Resume", nights.ruleID}}));

    // One paused by the user and one overridden: the label for several only counts them and calls
    // both paused.
    input.pausedSchedules = {lunch, nights};
    input.temporaryOverride = overrideUntil(TemporaryOverride::Deadline {now + 1h});
    status = ActivationStatus::build(input, now, ActivationWording::popover);
    ASSERT_TRUE(status.status) << "an override and paused schedules: two rows";
    ASSERT_TRUE(status.paused);
    EXPECT_TRUE(status.paused->asMenu);
    EXPECT_EQ(status.paused->label, "2 schedules paused");
    // The entries keep the order of the input. "Resume All" comes last and carries no rule, which
    // sets it apart from the entries for one schedule.
    EXPECT_EQ(status.paused->items, (std::vector<ResumeItem> {{"Resume Lunch", lunch.ruleID},
                                                              {"Resume Nights", nights.ruleID},
                                                              {"Resume All", std::nullopt}}));
    input.pausedSchedules = {lunch};
    // The override is still set here, and the label still says "Paused", so the wording follows
    // the schedule's own flag and not the presence of an override.
    EXPECT_EQ(ActivationStatus::build(input, now, ActivationWording::popover).paused->label, "Paused: Lunch");
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
