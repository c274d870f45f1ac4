/*
 * Turns hand-built preset bar inputs into models and compares the results with literal expected
 * values, with no widget involved. Most tests start from one baseline in which hardware control is
 * ready, fans are live and presets may be applied, then change just the fields under test. The
 * changed input goes through makePresetBar together with a fixed time, so remaining-time texts
 * come out the same on each run. Cases that differ only in data sit in tables, and a scoped trace
 * names the row that failed.
 */
#include "ui/presets/PresetBarModel.h"

#include <gtest/gtest.h>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

using namespace std::chrono_literals;

// The id is whatever Preset's default construction gives, so a test that needs it keeps the
// returned object and reads the id from there.
Preset custom(std::string name)
{
    Preset preset;
    preset.name = std::move(name);
    preset.kind = Preset::Kind::custom;
    return preset;
}

// Built-ins go in first and custom presets after them, the order the chip and timed menu tests
// expect back. Passing false for chassis leaves Cool Chassis out, which makes five built-ins
// instead of six.
PresetBarInput barWith(std::vector<Preset> customPresets = {}, bool chassis = true)
{
    PresetBarInput input;
    input.presets = Preset::builtIns(chassis);
    input.presets.insert(input.presets.end(), customPresets.begin(), customPresets.end());
    input.canApplyCustomPreset = true;
    input.hardwareControlReady = true;
    input.hasLiveFans = true;
    return input;
}

// A constant instead of the real clock: a deadline of now + 90min must read exactly "1h 30m left",
// however slowly the test runs.
const WallTime now = WallTime {} + 1000h;

TEST(PresetBarModelTest, EditButtonFollowsTheActivePresetsKind)
{
    // The ampersand checks that the help text carries the name unchanged, neither doubled nor
    // dropped as a mnemonic marker.
    const Preset mine = custom("Mine & Yours");
    // A custom preset is edited in place, while a built-in is offered as a copy. Automatic and
    // Full Blast get no button although they are active, just as when nothing is.
    const struct
    {
        const char* name;
        std::optional<Uuid> active;
        PresetBarModel::EditButton button;
        std::string help;
    } cases[] = {
        {"nothing active", std::nullopt, PresetBarModel::EditButton::none, ""},
        {"Automatic", Preset::automatic().id, PresetBarModel::EditButton::none, ""},
        {"Full Blast", Preset::fullBlast().id, PresetBarModel::EditButton::none, ""},
        {"a custom preset", mine.id, PresetBarModel::EditButton::edit, "Edit Mine & Yours"},
        {"a built-in", Preset::quiet().id, PresetBarModel::EditButton::duplicate, "Duplicate & customize Quiet"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PresetBarInput input = barWith({mine});
        input.activePresetID = c.active;
        const PresetBarModel model = makePresetBar(input, now);
        EXPECT_EQ(model.editButton, c.button);
        EXPECT_EQ(model.editHelp, c.help);
        // Rows without a button skip the target check. This also keeps *c.active from being read
        // in the first row, where it is empty.
        if (c.button != PresetBarModel::EditButton::none) {
            EXPECT_EQ(model.editTarget->id, *c.active);
        }
    }
}

TEST(PresetBarModelTest, ChipsTheirHelpSymbolsAndMenusByKind)
{
    using Item = ChipMenuItem;
    const Preset mine = custom("Mine");
    PresetBarInput input = barWith({mine}, false);
    // This blocks the built-in curves and Full Blast as well as custom presets; Automatic alone
    // stays applicable in the table below.
    input.canApplyCustomPreset = false; // no helper
    // Full Blast is active and yet cannot be applied, which shows that the two flags are worked
    // out separately.
    input.activePresetID = Preset::fullBlast().id;
    const PresetBarModel model = makePresetBar(input, now);
    // Rows follow bar order. Menus grow with what the kind permits: none for Automatic, no copying
    // for Full Blast, a combined duplicate and edit for the other built-ins, and separate edit,
    // duplicate and remove for a custom preset. Full Blast keeps its own help text even while
    // active.
    const struct
    {
        std::string name;
        std::string symbol;
        std::string help;
        bool canApply;
        bool active;
        std::vector<Item> menu;
    } expected[] = {
        {"Automatic", "a.circle", "Apply Automatic", true, false, {}},
        {"Quiet", "moon", "Apply Quiet", false, false, {Item::applyTemporarily, Item::divider, Item::duplicateAndEdit}},
        {"Balanced", "gauge.medium", "Apply Balanced", false, false,
         {Item::applyTemporarily, Item::divider, Item::duplicateAndEdit}},
        {"Performance", "flame", "Apply Performance", false, false,
         {Item::applyTemporarily, Item::divider, Item::duplicateAndEdit}},
        {"Full Blast", "wind", "All fans at maximum speed", false, true, {Item::applyTemporarily, Item::divider}},
        {"Mine", "chart.xyaxis.line", "Apply Mine", false, false,
         {Item::applyTemporarily, Item::divider, Item::edit, Item::duplicate, Item::remove}},
    };
    // Must be an ASSERT: the loop runs over the model's chips and indexes expected with the same
    // i, so a surplus chip would read past the array.
    ASSERT_EQ(model.chips.size(), std::size(expected)) << "no Cool Chassis without chassis sensors";
    for (std::size_t i = 0; i < model.chips.size(); ++i) {
        const PresetChipModel& chip = model.chips[i];
        SCOPED_TRACE(chip.preset.name);
        EXPECT_EQ(chip.preset.name, expected[i].name);
        EXPECT_EQ(chip.symbol, expected[i].symbol);
        EXPECT_EQ(chip.help, expected[i].help);
        EXPECT_EQ(chip.canApply, expected[i].canApply);
        EXPECT_EQ(chip.active, expected[i].active);
        EXPECT_EQ(chip.menu, expected[i].menu);
    }
    // Cool Chassis is absent from the bar above, so its chip is built directly. The next line does
    // the same for an active Automatic, which shows "Active preset" instead of "Apply Automatic".
    EXPECT_EQ(chipModel(Preset::coolChassis(), false, true).symbol, "laptopcomputer");
    EXPECT_EQ(chipModel(Preset::automatic(), true, true).help, "Active preset");
    // Of the three readiness flags barWith sets, only canApplyCustomPreset is off here.
    EXPECT_FALSE(model.timedEnabled);
}

TEST(PresetBarModelTest, TimedMenuOffersEveryPresetButAutomatic)
{
    const Preset mine = custom("Mine");
    std::vector<std::string> names;
    // Binding the loop to a data member of the returned temporary keeps the whole model alive
    // until the loop ends. Before C++23 that would no longer hold if timedPresets became a
    // function returning a reference.
    for (const Preset& preset : makePresetBar(barWith({mine}, false), now).timedPresets)
        names.push_back(preset.name);
    EXPECT_EQ(names, (std::vector<std::string> {"Quiet", "Balanced", "Performance", "Full Blast", "Mine"}));
    // Six built-ins with the chassis one included, less Automatic, leaves five.
    EXPECT_EQ(timedMenuPresets(Preset::builtIns(true)).size(), 5u);
}

TEST(PresetBarModelTest, ActivationCapsuleByStatus)
{
    const Uuid rule = Uuid::random();
    const WallTime ends = now + 1h;
    const auto schedule = ActivationSource::weeklySchedule(rule, "Nights", ends);
    const auto app = ActivationSource::appTrigger(rule, "Xcode");
    // The word override is special only in member function and class declarations, so it is a
    // legal variable name here.
    TemporaryOverride override;
    override.presetName = "Quiet";
    override.expiry = TemporaryOverride::Deadline {now + 90min};
    using Kind = ActivationCapsuleModel::Kind;
    // Orange marks something pending. A pending schedule turns only its icon orange and keeps the
    // indigo capsule, a pending override turns both orange, and an app trigger stays teal whether
    // live or waiting.
    const struct
    {
        const char* name;
        // Each setter alters a fresh baseline. The lambdas capture the sources above by reference,
        // which works because those locals outlive the table.
        std::function<void(PresetBarInput&)> set;
        std::optional<Kind> kind;
        std::string title;
        Tint iconTint;
        Tint tint;
    } cases[] = {
        {"manual default", [](PresetBarInput&) {}, std::nullopt, "", Tint::accent, Tint::accent},
        {"live schedule", [&](PresetBarInput& i) { i.activationSource = schedule; }, Kind::schedule, "Nights",
         Tint::indigo, Tint::indigo},
        {"pending schedule", [&](PresetBarInput& i) { i.pendingActivationSource = schedule; }, Kind::schedule,
         "Pending: Nights", Tint::orange, Tint::indigo},
        {"schedule, control not ready",
         [&](PresetBarInput& i) {
             i.activationSource = schedule;
             // A schedule that is already the activation source still reads as pending while
             // hardware control is not ready.
             i.hardwareControlReady = false;
         },
         Kind::schedule, "Pending: Nights", Tint::orange, Tint::indigo},
        {"live app trigger", [&](PresetBarInput& i) { i.activationSource = app; }, Kind::appTrigger, "App: Xcode",
         Tint::teal, Tint::teal},
        {"waiting app trigger", [&](PresetBarInput& i) { i.pendingActivationSource = app; }, Kind::appTrigger,
         "App (waiting): Xcode", Tint::teal, Tint::teal},
        {"applied override",
         [&](PresetBarInput& i) {
             i.temporaryOverride = override;
             // An override counts as applied once the activation source names it too; having
             // temporaryOverride set is not enough.
             i.activationSource = ActivationSource::temporaryOverride();
         },
         Kind::temporaryOverride, "Quiet", Tint::accent, Tint::accent},
        {"override over a schedule",
         [&](PresetBarInput& i) {
             i.temporaryOverride = override;
             // The source is still the schedule, so the override shows as pending, but it already
             // takes the capsule from "Nights".
             i.activationSource = schedule;
         },
         Kind::temporaryOverride, "Pending: Quiet", Tint::orange, Tint::orange},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PresetBarInput input = barWith();
        c.set(input);
        const auto capsule = makePresetBar(input, now).capsule;
        // Once this holds, both optionals are empty or both are filled, so the check of capsule
        // alone also covers the reads of *c.kind below.
        ASSERT_EQ(capsule.has_value(), c.kind.has_value());
        if (!capsule)
            continue;
        EXPECT_EQ(capsule->kind, *c.kind);
        EXPECT_EQ(capsule->title, c.title);
        EXPECT_EQ(capsule->iconTint, c.iconTint);
        EXPECT_EQ(capsule->tint, c.tint);
        EXPECT_EQ(capsule->outlined, *c.kind != Kind::appTrigger);
        // Runs for pending schedules as well, so the end time, the pause action and the rule id do
        // not depend on the schedule being live.
        if (*c.kind == Kind::schedule) {
            EXPECT_EQ(capsule->endsAt, ends);
            EXPECT_EQ(capsule->actionHelp, "Pause only this occurrence of Nights");
            EXPECT_EQ(capsule->ruleID, rule);
        }
        if (*c.kind == Kind::temporaryOverride) {
            EXPECT_EQ(capsule->trailing, "· 1h 30m left");
            EXPECT_EQ(capsule->actionHelp, "End temporary override and re-evaluate rules");
        }
    }
}

TEST(PresetBarModelTest, PausedSchedulesOneAsCapsuleSeveralAsMenu)
{
    PresetBarInput input = barWith();
    std::vector<PausedScheduleInfo> paused;
    for (const char* name : {"Nights", "Lunch", "Gym"})
        paused.push_back({Uuid::random(), name, Preset::quiet().id, now + 1h, true});

    input.pausedSchedules = {paused[0]};
    const auto one = makePresetBar(input, now).paused;
    ASSERT_TRUE(one);
    EXPECT_FALSE(one->asMenu);
    EXPECT_EQ(one->label, "Nights");
    EXPECT_EQ(one->help, "Resume Nights now");
    EXPECT_EQ(one->accessibleName, "Resume Nights");
    // With a single schedule the capsule's label already carries the name, so the button says just
    // "Resume".
    EXPECT_EQ(one->items, (std::vector<ResumeItem> {{"Resume", paused[0].ruleID}}));

    input.pausedSchedules = paused;
    const auto three = makePresetBar(input, now).paused;
    ASSERT_TRUE(three);
    EXPECT_TRUE(three->asMenu);
    EXPECT_EQ(three->label, "3 paused");
    EXPECT_EQ(three->help, "Resume paused schedules");
    // Entries keep the input order and name their schedule. "Resume All" comes last and carries no
    // rule id, which is how it differs from resuming one rule.
    EXPECT_EQ(three->items, (std::vector<ResumeItem> {{"Resume Nights", paused[0].ruleID},
                                                      {"Resume Lunch", paused[1].ruleID},
                                                      {"Resume Gym", paused[2].ruleID},
                                                      {"Resume All", std::nullopt}}));
    input.pausedSchedules.clear();
    EXPECT_FALSE(makePresetBar(input, now).paused);
}

TEST(PresetBarModelTest, AutomaticAndNewFollowTheController)
{
    PresetBarInput input = barWith();
    EXPECT_FALSE(makePresetBar(input, now).showsAutomatic);
    EXPECT_TRUE(makePresetBar(input, now).newEnabled);
    // The baseline left this at its default and had live fans, giving no Automatic and an enabled
    // New button; now both answers turn round.
    input.menuBarControlling = true;
    input.hasLiveFans = false;
    EXPECT_TRUE(makePresetBar(input, now).showsAutomatic);
    EXPECT_FALSE(makePresetBar(input, now).newEnabled);
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
