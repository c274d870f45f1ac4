/*
 * Checks how presets, rules and shortcuts are reconciled when a configuration is imported.
 * importPresets gives clashing presets new ids, and remapped applies a map from old to new ids to
 * triggers, power rules and shortcuts. repaired takes out references to presets outside a given
 * set, and withFanFaultRule puts the default fan alert in front when it is absent. The ids below
 * are fixed, so expected results can be written out literally.
 */
#include "app/control/ConfigImportPlan.h"

#include <gtest/gtest.h>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

using namespace ConfigImportPlan;

const Uuid existing = Uuid::fromLiteral("11111111-1111-4111-8111-111111111111");
const Uuid fresh = Uuid::fromLiteral("22222222-2222-4222-8222-222222222222");
const Uuid gone = Uuid::fromLiteral("33333333-3333-4333-8333-333333333333");
const Uuid newCopy = Uuid::fromLiteral("44444444-4444-4444-8444-444444444444");

Preset custom(const Uuid& id, std::string name)
{
    Preset preset;
    preset.id = id;
    preset.name = std::move(name);
    return preset;
}

AppTriggerRule trigger(const Uuid& presetID)
{
    AppTriggerRule rule;
    rule.presetID = presetID;
    return rule;
}

TEST(ConfigImportPlanTest, ClashingPresetsGetNewIdsThatTheRulesFollow)
{
    struct Case
    {
        const char* name;
        std::vector<Uuid> document;
        std::set<Uuid> taken;
        std::vector<Uuid> expectedIDs;
    };
    // In the second case `existing` is taken, the first candidate is `existing` again and is
    // refused, so the preset gets `newCopy`, while `fresh` keeps its id. In the third the first
    // copy keeps `fresh`, and the second gets `existing`, which is free there because nothing is
    // taken.
    const Case cases[] = {
        {"no clash", {fresh}, {existing}, {fresh}},
        {"clash with an existing preset", {existing, fresh}, {existing}, {newCopy, fresh}},
        {"the same id twice in the document", {fresh, fresh}, {}, {fresh, existing}},
        {"a built-in id", {Preset::automatic().id}, {Preset::automatic().id}, {existing}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Preset> document;
        for (const auto& id : c.document)
            document.push_back(custom(id, "p"));
        // The first candidate may be taken as well: the plan must not hand out an id in use.
        std::vector<Uuid> candidates {existing, newCopy};
        // The generator holds two candidates and front() needs a non-empty vector, so a case may
        // ask for two ids at the most.
        const auto plan = importPresets(document, c.taken, [&] {
            const Uuid next = candidates.front();
            candidates.erase(candidates.begin());
            return next;
        });
        std::vector<Uuid> ids;
        for (const auto& preset : plan.presets)
            ids.push_back(preset.id);
        EXPECT_EQ(ids, c.expectedIDs);
    }

    const IdMap idMap {{existing, newCopy}};
    EXPECT_EQ(remapped(std::vector {trigger(existing), trigger(fresh)}, idMap)[0].presetID, newCopy);
    // An id without an entry in the map passes through unchanged.
    EXPECT_EQ(remapped(std::vector {trigger(existing), trigger(fresh)}, idMap)[1].presetID, fresh);
    PowerSourceRules power;
    power.acPresetID = existing;
    power.batteryPresetID = fresh;
    const auto mappedPower = remapped(power, idMap);
    EXPECT_EQ(mappedPower.acPresetID, newCopy);
    EXPECT_EQ(mappedPower.batteryPresetID, fresh);
    // An unset id stays unset instead of being given a value by the mapping.
    EXPECT_FALSE(mappedPower.lowBatteryPresetID);
    GlobalShortcutBinding binding;
    binding.action = ShortcutAction::applyPreset(existing);
    EXPECT_EQ(remapped(std::vector {binding}, idMap)[0].action, ShortcutAction::applyPreset(newCopy));
    // The map has no entry for this built-in preset, yet the action still changes to its dedicated
    // form.
    binding.action = ShortcutAction::applyPreset(Preset::fullBlast().id);
    EXPECT_EQ(remapped(std::vector {binding}, idMap)[0].action, ShortcutAction::fullBlast()) << "canonicalised";
}

TEST(ConfigImportPlanTest, RepairDropsOnlyWhatLostItsPreset)
{
    const std::set<Uuid> available {existing, Preset::automatic().id};
    // The trigger for `gone` is dropped; the other two stay, the built-in one because its id is in
    // the available set.
    EXPECT_EQ(repaired(std::vector {trigger(gone), trigger(existing), trigger(Preset::automatic().id)}, available).size(), 2U);

    PowerSourceRules power;
    power.acPresetID = gone;
    power.batteryPresetID = existing;
    power.lowBatteryThreshold = 10;
    const auto fixedPower = repaired(power, available);
    // Power rules are one object, so the lost id is cleared by itself and the threshold and the
    // other preset survive.
    EXPECT_FALSE(fixedPower.acPresetID);
    EXPECT_EQ(fixedPower.batteryPresetID, existing);
    EXPECT_EQ(fixedPower.lowBatteryThreshold, 10);

    GlobalShortcutBinding toGone;
    toGone.action = ShortcutAction::applyPreset(gone);
    GlobalShortcutBinding openWindow;
    openWindow.action = ShortcutAction::openWindow();
    // An action that names no preset has nothing to lose and is kept.
    EXPECT_EQ(repaired(std::vector {toGone, openWindow}, available), std::vector {openWindow});

    PopoverConfig popover;
    popover.hiddenPresetIDs = {gone, existing};
    EXPECT_EQ(repaired(popover, available).hiddenPresetIDs, std::set<Uuid> {existing});
}

TEST(ConfigImportPlanTest, FanFaultRuleComesFirstWhenMissing)
{
    EXPECT_EQ(withFanFaultRule({}), std::vector {AlertRule::defaultFanFault()});
    // Same rule under another id: presence is decided by the id, so the default one is still
    // added, in front.
    auto other = AlertRule::defaultFanFault();
    other.id = existing;
    const auto added = withFanFaultRule({other});
    ASSERT_EQ(added.size(), 2U);
    EXPECT_EQ(added[0].id, AlertRule::defaultFanFaultID());
    const std::vector kept {other, AlertRule::defaultFanFault()};
    // With the default already present, nothing is added and its second place is not changed.
    EXPECT_EQ(withFanFaultRule(kept), kept);
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
