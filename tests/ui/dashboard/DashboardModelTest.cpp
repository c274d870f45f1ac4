/*
 * Checks the functions that turn fan, thermal and mode input into what the dashboard shows,
 * without building a widget. The subtitle has an order of precedence: the thermal guard first,
 * then a pending activation, then the active one. The section and header models are compared with
 * the results of thermalGuardNotice and thermalStatusPill, so their texts are not spelled out a
 * second time.
 */
#include "ui/dashboard/DashboardModel.h"

#include <cmath>
#include <gtest/gtest.h>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

// The subtitles show a rule's name and never its id, so one default id serves all cases.
const Uuid ruleID {};

// Without a pending source, ready alone decides between the live and the waiting form of the
// subtitle.
FansSectionInput subtitleInput(ActivationSource source, bool ready, std::optional<ActivationSource> pending = {})
{
    FansSectionInput input;
    input.activePresetName = "Quiet";
    input.activationSource = std::move(source);
    input.pendingActivationSource = std::move(pending);
    input.isHardwareControlReady = ready;
    return input;
}

TEST(DashboardModelTest, FansSubtitleBySourceAndWaiting)
{
    using PowerBucket = PowerSourceRules::Bucket;
    // The waiting mark follows the kind of source, so it stands before a rule's or app's name:
    // Schedule (waiting): Nights. The manual default has no waiting form; it shows the preset's
    // name alone.
    const struct
    {
        ActivationSource source;
        const char* live;
        const char* waiting;
    } cases[] = {
        {ActivationSource::powerSource(PowerBucket::ac), "Quiet · Power Adapter", "Quiet · Power Adapter (waiting)"},
        {ActivationSource::powerSource(PowerBucket::battery), "Quiet · Battery", "Quiet · Battery (waiting)"},
        {ActivationSource::powerSource(PowerBucket::lowBattery), "Quiet · Low Battery",
         "Quiet · Low Battery (waiting)"},
        {ActivationSource::weeklySchedule(ruleID, "Nights", WallTime {}), "Quiet · Schedule: Nights",
         "Quiet · Schedule (waiting): Nights"},
        {ActivationSource::appTrigger(ruleID, "Xcode"), "Quiet · App: Xcode", "Quiet · App (waiting): Xcode"},
        {ActivationSource::manualDefault(), "Quiet", "Quiet"},
        {ActivationSource::temporaryOverride(), "Quiet (temporary)", "Quiet (temporary, waiting)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.live);
        EXPECT_EQ(fansSubtitle(subtitleInput(c.source, true)), c.live);
        EXPECT_EQ(fansSubtitle(subtitleInput(c.source, false)), c.waiting);
        // A pending source is shown in place of the active one, always waiting.
        EXPECT_EQ(fansSubtitle(subtitleInput(ActivationSource::manualDefault(), true, c.source)), c.waiting);
    }
}

TEST(DashboardModelTest, ThermalGuardOverridesEverySubtitle)
{
    // Both an active and a pending source are set, so the test shows that the guard outranks the
    // two of them.
    auto input = subtitleInput(ActivationSource::temporaryOverride(), true,
                               ActivationSource::appTrigger(ruleID, "Xcode"));
    input.thermalGuardActive = true;
    EXPECT_EQ(fansSubtitle(input), "Thermal guard → macOS Automatic");
}

TEST(DashboardModelTest, ThermalPillTints)
{
    // A value without a name is treated like the worst state: 4 and 255 get critical's red and
    // 0.16, and just the title differs. Nominal alone has the weaker 0.10.
    const struct
    {
        ThermalState state;
        ThermalPillModel pill;
    } cases[] = {
        {ThermalState::nominal, {"Thermal pressure: Nominal", Tint::green, 0.10}},
        {ThermalState::fair, {"Thermal pressure: Fair", Tint::yellow, 0.16}},
        {ThermalState::serious, {"Thermal pressure: Serious", Tint::orange, 0.16}},
        {ThermalState::critical, {"Thermal pressure: Critical", Tint::red, 0.16}},
        {static_cast<ThermalState>(4), {"Thermal pressure: Unknown", Tint::red, 0.16}},
        {static_cast<ThermalState>(255), {"Thermal pressure: Unknown", Tint::red, 0.16}},
    };
    for (const auto& c : cases) {
        // The raw number labels the case, because the last two states share the title Unknown.
        SCOPED_TRACE(rawValue(c.state));
        EXPECT_EQ(thermalStatusPill(c.state), c.pill);
    }
}

TEST(DashboardModelTest, QuickModePickerNeedsHelperAndFans)
{
    // The second argument says whether there are fans, the third whether the helper is ready; the
    // picker is enabled when both hold. A missing mode means Mixed when there are fans to
    // disagree, and nothing when there are none.
    EXPECT_EQ(quickModePicker(QuickMode::manual, true, true),
              (QuickModePickerModel {QuickMode::manual, false, true}));
    EXPECT_EQ(quickModePicker(std::nullopt, true, true), (QuickModePickerModel {std::nullopt, true, true}));
    EXPECT_EQ(quickModePicker(std::nullopt, false, true), (QuickModePickerModel {std::nullopt, false, false}))
        << "no fans: no Mixed badge, nothing to switch";
    EXPECT_FALSE(quickModePicker(QuickMode::system, true, false).enabled);
}

TEST(DashboardModelTest, FansSectionBlocks)
{
    // A default input has no fans, so the first checks cover the placeholder even though control
    // is unsupported as well.
    FansSectionInput input;
    input.controlSupport.value = FanControlSupport::Unsupported {"Fan mode keys were not found."};
    auto model = makeFansSection(input);
    EXPECT_TRUE(model.showsNoFansPlaceholder);
    EXPECT_FALSE(model.unsupportedExplanation) << "no fans: the placeholder alone, even when unsupported";
    EXPECT_TRUE(model.fanIDs.empty());

    // Given out of numeric order on purpose: a model that sorted the ids would return 0 before 1.
    input.fanIDs = {1, 0};
    model = makeFansSection(input);
    EXPECT_FALSE(model.showsNoFansPlaceholder);
    EXPECT_EQ(model.unsupportedExplanation, input.controlSupport.explanation());
    EXPECT_EQ(model.fanIDs, (std::vector<FanId> {1, 0})) << "the list's order";

    for (const auto& support :
         {FanControlSupport {FanControlSupport::NoFans {}}, FanControlSupport {FanControlSupport::ModeKeys {}}}) {
        // The fans from above are still set, so a missing explanation is due to the support value
        // and not to the placeholder.
        input.controlSupport = support;
        EXPECT_FALSE(makeFansSection(input).unsupportedExplanation);
    }
}

TEST(DashboardModelTest, NoticesAndBadge)
{
    FansSectionInput input;
    // A default input must raise no notice; the flags set further down are what brings each one
    // up.
    EXPECT_FALSE(makeFansSection(input).showsSafeModeNotice);
    EXPECT_FALSE(makeFansSection(input).thermalGuardNotice);
    EXPECT_FALSE(makeSystemHeader({}).showsLowPowerBadge);

    input.safeMode = true;
    input.thermalGuardActive = true;
    input.thermalGuardConfirmed = true;
    input.thermalState = ThermalState::serious;
    const auto model = makeFansSection(input);
    EXPECT_TRUE(model.showsSafeModeNotice);
    // The two arguments are the input's thermalState and thermalGuardConfirmed, which shows that
    // both reach the notice.
    EXPECT_EQ(model.thermalGuardNotice, thermalGuardNotice(ThermalState::serious, true));
    const auto header = makeSystemHeader({ThermalState::serious, true});
    EXPECT_TRUE(header.showsLowPowerBadge);
    EXPECT_EQ(header.thermalPill, thermalStatusPill(ThermalState::serious));
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
