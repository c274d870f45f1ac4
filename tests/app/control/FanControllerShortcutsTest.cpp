/*
 * Covers global shortcuts from the binding list through registration with the fake hot key service
 * to the action a press triggers. Changing the bindings, the keyboard layout, the available
 * presets or the suspended state makes the controller register its hot keys anew, and the tests
 * read the fake's table to see the result. A press is delivered through the main queue, so the
 * queue must run before its effect is checked. Actions that cannot be carried out leave their
 * reason in the controller's last error.
 */
#include "ConfigurationFixture.h"

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

const ShortcutModifiers commandOption = ShortcutModifiers::command() | ShortcutModifiers::option();

// The key code has a default, so two bindings made without one use the same combination and
// collide. The id is random, which keeps colliding bindings distinguishable.
GlobalShortcutBinding binding(ShortcutAction action, std::uint32_t keyCode = 31)
{
    return GlobalShortcutBinding {Uuid::random(), std::move(action), keyCode, commandOption, true};
}

class FanControllerShortcutsTest : public testing::Test
{
protected:
    ConfigurationFixture fixture;
};

TEST_F(FanControllerShortcutsTest, APressAppliesItsPresetAsTheUsersChoice)
{
    auto& controller = fixture.start();
    controller.setGlobalShortcuts({binding(ShortcutAction::fullBlast())});
    const std::uint32_t id = fixture.hotKeys->idFor(31, commandOption);
    // Stops here if the combination was not registered; a press would then prove nothing.
    ASSERT_NE(id, 0u);
    fixture.hotKeys->press(id);
    fixture.main.runUntilIdle();
    EXPECT_EQ(controller.activePresetID(), Preset::fullBlast().id);
    // The choice is also persisted, so it counts as the user's own and not as a passing state.
    EXPECT_EQ(fixture.defaults.stringForKey(settingsKey::activePreset), Preset::fullBlast().id.string());
}

TEST_F(FanControllerShortcutsTest, RefusalsSayWhy)
{
    const struct
    {
        const char* name;
        FanControlSupport support;
        bool helperRunning;
        ShortcutAction action;
        // Empty means that no error may be reported; likewise an empty expectedPreset means that
        // no preset may become active. A case with both empty must leave no trace at all.
        std::optional<std::string> expectedError;
        std::optional<Uuid> expectedPreset;
    } cases[] = {
        {"full blast without fans", FanControlSupport {FanControlSupport::NoFans {}}, true, ShortcutAction::fullBlast(),
         FanControlSupport {FanControlSupport::NoFans {}}.explanation(), std::nullopt},
        {"full blast, helper not running", FanControlSupport {FanControlSupport::ModeKeys {}}, false, ShortcutAction::fullBlast(),
         "Fan control requires the privileged helper to be connected.", std::nullopt},
        {"automatic by identifier applies anyway", FanControlSupport {FanControlSupport::ModeKeys {}}, false,
         ShortcutAction::applyPreset(Preset::automatic().id), std::nullopt, Preset::automatic().id},
        {"a preset that no longer exists does nothing", FanControlSupport {FanControlSupport::ModeKeys {}}, true,
         ShortcutAction::applyPreset(Uuid::random()), std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ConfigurationFixture local;
        local.poller.reading.support = c.support;
        // A helper that never replies is how the controller comes to see it as not running.
        // Automatic is still applied in that state, while full blast is refused.
        if (!c.helperRunning)
            local.helper.responder = [](const std::string&) { return std::nullopt; };
        auto& controller = local.start(local.options(true, false));
        // Calls the action directly, without registering a hot key, so that just the refusal logic
        // is tested.
        controller.triggerShortcutAction(c.action);
        EXPECT_EQ(controller.lastError(), c.expectedError);
        EXPECT_EQ(controller.activePresetID(), c.expectedPreset);
    }
}

TEST_F(FanControllerShortcutsTest, RecordingUnregistersEveryHotKeyUntilItEnds)
{
    auto& controller = fixture.start();
    controller.setGlobalShortcuts({binding(ShortcutAction::openWindow())});
    ASSERT_EQ(fixture.hotKeys->hotKeys.size(), 1u);
    // The bindings themselves stay set while suspended: lifting the suspension registers them
    // again without another setGlobalShortcuts().
    controller.setShortcutsSuspended(true);
    EXPECT_TRUE(fixture.hotKeys->hotKeys.empty());
    controller.setShortcutsSuspended(false);
    EXPECT_EQ(fixture.hotKeys->hotKeys.size(), 1u);

    int opened = 0;
    controller.setOnRequestOpenMainWindow([&] { ++opened; });
    // Looks the id up anew, because the hot key was registered a second time and the earlier id
    // need not be valid.
    fixture.hotKeys->press(fixture.hotKeys->idFor(31, commandOption));
    fixture.main.runUntilIdle();
    EXPECT_EQ(opened, 1);
}

TEST_F(FanControllerShortcutsTest, ShortcutsFollowTheLibraryAndTheLayout)
{
    auto& controller = fixture.start();
    const Preset mine = controller.savePreset(std::nullopt, "Mine", {}, false);
    // Both bindings use the default key code, so they conflict. The first in the list wins the
    // registration and the other is reported as a conflict.
    const GlobalShortcutBinding toMine = binding(ShortcutAction::applyPreset(mine.id));
    const GlobalShortcutBinding duplicate = binding(ShortcutAction::openWindow());
    controller.setGlobalShortcuts({toMine, duplicate});
    EXPECT_EQ(controller.shortcutConflicts().size(), 1u);
    EXPECT_EQ(fixture.hotKeys->hotKeys.size(), 1u) << "the second of two equal combinations is not registered";

    // Marks the combination as taken after it was registered. The error can then only come from a
    // new registration attempt, which the layout switch below sets off.
    fixture.hotKeys->taken.insert({31, commandOption.rawValue()});
    fixture.layout->switchTo({{31, "o"}});
    EXPECT_TRUE(controller.shortcutRegistrationErrors().count(toMine.id)) << "re-registered on a layout switch";
}

TEST_F(FanControllerShortcutsTest, ChassisSensorsAppearingBringTheirPresetsShortcutIn)
{
    auto& controller = fixture.start();
    // The binding is accepted although its preset is not offered; it just gets no hot key until
    // the preset becomes available.
    controller.setGlobalShortcuts({binding(ShortcutAction::applyPreset(Preset::coolChassis().id))});
    EXPECT_TRUE(fixture.hotKeys->hotKeys.empty()) << "this machine offers no Cool Chassis preset yet";

    // The sensor goes into both the readings and the set of present ids, then one tick delivers
    // it. The shortcut must come in without the bindings being set again.
    fixture.poller.reading.sensors.push_back(Sensor {"smc:Ts0P", "Palm Rest", SensorGroup::system, 30});
    fixture.poller.reading.presentSensorIDs.insert("smc:Ts0P");
    fixture.tick();
    ASSERT_TRUE(controller.hasChassisSensors());
    EXPECT_EQ(fixture.hotKeys->hotKeys.size(), 1u);
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
