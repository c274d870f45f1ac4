/*
 * Drives the shortcut settings without a window: choosing a key for a new binding, recording a
 * combination from key events, and turning bindings into the rows of a pane. The recording tests
 * share a fixture whose controller holds one binding, so what a recorder did is read back from the
 * controller. A recording begins with start() and ends with an accepted combination, a cancel, the
 * loss of the binding or the end of the recorder, and the controller's hot keys are suspended
 * meanwhile. The last test ties scan codes to the Mac key codes used by the others.
 */
#include "ui/settings/ShortcutRecorder.h"

#include <gtest/gtest.h>

#include "desktop/MacKeyPositions.h"
#include "fakes/TestFixtureController.h"

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

// The modifiers a new binding starts with. The pane writes them as ⌃⌥⌘, so key 31 with these reads
// ⌃⌥⌘O.
constexpr ShortcutModifiers commandOptionControl {7};

TEST(ShortcutRecorderTest, NewShortcutsTakeTheFirstFreeKey)
{
    std::vector<GlobalShortcutBinding> list;
    // The list is read before the new binding joins it, so here it is still empty and the
    // preferred key 31 is granted as asked.
    list.push_back(newShortcutBinding(list, ShortcutAction::openWindow(), 31, Uuid::random()));
    EXPECT_EQ(list.back().keyCode, 31u);
    EXPECT_EQ(list.back().modifiers, commandOptionControl);
    EXPECT_TRUE(list.back().enabled);
    // Key 31 is now held by the first binding, so the preference is dropped and the candidates are
    // searched. Two bindings with the same action are allowed; only the key has to differ.
    list.push_back(newShortcutBinding(list, ShortcutAction::openWindow(), 31, Uuid::random()));
    EXPECT_EQ(list.back().keyCode, 18u) << "the first free candidate";
    // Passed as a preset identifier, Full Blast comes back as its dedicated action, so both ways
    // of naming it compare equal once stored.
    list.push_back(newShortcutBinding(list, ShortcutAction::applyPreset(Preset::fullBlast().id), 3, Uuid::random()));
    EXPECT_EQ(list.back().action, ShortcutAction::fullBlast()) << "stored in canonical form";
    EXPECT_EQ(list.back().keyCode, 3u);

    // Preferring each candidate in turn leaves none of them free. The next request still gets an
    // answer, 18, which another binding holds already, so a caller can't take the returned key to
    // be unique.
    std::vector<GlobalShortcutBinding> full;
    for (std::uint32_t code : candidateShortcutKeyCodes())
        full.push_back(newShortcutBinding(full, ShortcutAction::automatic(), code, Uuid::random()));
    EXPECT_EQ(newShortcutBinding(full, ShortcutAction::automatic(), 0, Uuid::random()).keyCode, 18u)
        << "all taken: the 1 key although taken";
}

// Gives each test a controller that stores one binding, key 31 with the starting modifiers. Tests
// build the recorder themselves, because when it is created and destroyed matters to the
// suspension of hot keys.
struct Recording : ::testing::Test
{
    TestFixtureController fixture;
    FanController& controller = *fixture.controller;
    NoKeyboardLayout layout;
    GlobalShortcutBinding binding = newShortcutBinding({}, ShortcutAction::openWindow(), 31, Uuid::random());

    void SetUp() override { controller.setGlobalShortcuts({binding}); }
    // front() needs a list that isn't empty, so this is usable only while the controller holds a
    // binding. Tests that empty the list ask for empty() instead.
    const GlobalShortcutBinding& stored() const { return controller.globalShortcuts().front(); }
};

TEST_F(Recording, RefusalsKeepRecordingWithTheirReason)
{
    ShortcutRecorder recorder(controller, layout);
    recorder.start(binding.id);
    EXPECT_TRUE(controller.shortcutsSuspended());
    const ShortcutModifiers shift = ShortcutModifiers::shift();
    struct Case
    {
        const char* what;
        std::uint32_t key;
        ShortcutModifiers modifiers;
        std::optional<std::string> characters;
        std::string feedback;
    };
    // Shift doesn't count as a sufficient modifier, and it also keeps Escape from cancelling:
    // ⇧Escape is refused just like ⇧A. The last case has enough modifiers and fails on the key
    // alone, since 200 is above 127.
    const Case cases[] = {
        {"A alone", 0, {}, "a", "Include ⌘, ⌥, or ⌃ with your key."},
        {"⇧A", 0, shift, "a", "Include ⌘, ⌥, or ⌃ with your key."},
        {"⇧Escape", 53, shift, std::nullopt, "Include ⌘, ⌥, or ⌃ with your key."},
        {"⌘Q", 12, ShortcutModifiers::command(), "q", "⌘Q is reserved for Quit — choose another combination."},
        {"beyond 127", 200, commandOptionControl, std::nullopt, "That key cannot be used for a global shortcut."},
    };
    // One recording runs through all the cases without a new start(), so each refusal has to
    // replace the text of the one before and leave the recording open. The true from keyDown()
    // means that the key was consumed, not that it was accepted.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(recorder.keyDown(c.key, c.modifiers, c.characters));
        EXPECT_EQ(recorder.feedback().at(binding.id), c.feedback);
        EXPECT_TRUE(recorder.isRecording());
        EXPECT_TRUE(controller.shortcutsSuspended());
    }
    EXPECT_TRUE(recorder.keyDown(56, {}, std::nullopt)) << "a modifier key alone is swallowed";
    // Nothing refused may reach the controller, so the binding still equals the one stored by
    // SetUp().
    EXPECT_EQ(stored(), binding);
}

TEST_F(Recording, EscapeCancelsAndAnAcceptedComboIsStored)
{
    ShortcutRecorder recorder(controller, layout);
    recorder.start(binding.id);
    EXPECT_TRUE(recorder.keyDown(53, {}, std::nullopt));
    EXPECT_FALSE(recorder.isRecording());
    EXPECT_FALSE(controller.shortcutsSuspended());
    EXPECT_EQ(stored(), binding);
    EXPECT_FALSE(recorder.keyDown(0, commandOptionControl, "a")) << "idle: not consumed";

    recorder.start(binding.id);
    // Leaves a refusal behind, so that the later check for missing feedback has something that
    // must have been cleared.
    recorder.keyDown(0, {}, "a");
    // The modifiers decide what key 53 means: with none it cancels, as above, and with these it is
    // stored like any other key.
    EXPECT_TRUE(recorder.keyDown(53, commandOptionControl, std::nullopt)) << "⌃⌥⌘Escape is a combination";
    EXPECT_EQ(stored().keyCode, 53u);
    EXPECT_EQ(stored().modifiers, commandOptionControl);
    EXPECT_FALSE(recorder.feedback().contains(binding.id));
    EXPECT_FALSE(recorder.isRecording());
    EXPECT_FALSE(controller.shortcutsSuspended());

    recorder.start(binding.id);
    EXPECT_TRUE(recorder.keyDown(111, commandOptionControl, std::nullopt)) << "F12";
    EXPECT_EQ(stored().keyCode, 111u);
}

TEST_F(Recording, EveryWayOutTurnsHotKeysBackOn)
{
    {
        // This scope ends in the middle of a recording, which leaves it to the destructor to lift
        // the suspension. start() runs twice without an end in between, and a single release must
        // still be enough.
        ShortcutRecorder recorder(controller, layout);
        recorder.start(binding.id);
        recorder.keyDown(0, {}, "a");
        recorder.start(binding.id);
        EXPECT_FALSE(recorder.feedback().contains(binding.id)) << "a new recording clears the old refusal";
        EXPECT_TRUE(controller.shortcutsSuspended());
    }
    EXPECT_FALSE(controller.shortcutsSuspended()) << "the recorder went away while recording";

    ShortcutRecorder recorder(controller, layout);
    recorder.start(binding.id);
    recorder.removeBinding(binding.id);
    EXPECT_FALSE(controller.shortcutsSuspended());
    EXPECT_TRUE(controller.globalShortcuts().empty());

    // The binding vanished from elsewhere: the next key ends the recording without a change.
    controller.setGlobalShortcuts({binding});
    recorder.start(binding.id);
    controller.setGlobalShortcuts({});
    // The key is consumed even though there is nothing left to store it in, and it must not bring
    // the binding back.
    EXPECT_TRUE(recorder.keyDown(0, commandOptionControl, "a"));
    EXPECT_FALSE(recorder.isRecording());
    EXPECT_FALSE(controller.shortcutsSuspended());
    EXPECT_TRUE(controller.globalShortcuts().empty());
}

TEST_F(Recording, PaneModelStatusPrecedence)
{
    Preset custom;
    custom.name = "Mine";
    // A random identifier that belongs to no preset, so the action that refers to it can't be
    // resolved.
    const Uuid deleted = Uuid::random();
    GlobalShortcutBinding orphan = newShortcutBinding({binding}, ShortcutAction::applyPreset(deleted), {}, Uuid::random());
    ShortcutsPaneInput input;
    input.bindings = {binding, orphan};
    input.customPresets = {custom};
    auto model = shortcutsPaneModel(input, layout);
    ASSERT_EQ(model.rows.size(), 2u);
    EXPECT_EQ(model.rows[0].combination, "⌃⌥⌘O");
    EXPECT_EQ(model.rows[0].status, "");
    EXPECT_EQ(model.rows[1].status, "Preset is unavailable on this Mac — pick another action.");
    // The row gets a choice of its own for the missing preset, so selectedChoice still points at
    // an entry that describes what is stored.
    EXPECT_EQ(model.rows[1].choices[model.rows[1].selectedChoice].title, "Unavailable preset");
    EXPECT_EQ(model.rows[0].choices.back().title, "Preset: Mine");
    EXPECT_EQ(model.addChoices[0].title, "Open Tavelin Window");
    for (const auto& choice : model.addChoices)
        EXPECT_NE(choice.title, "Preset: Automatic") << "Automatic and Full Blast have their own actions";

    // The causes pile up on one row and none is taken away: the registration error covers the
    // missing preset, and the recorder's feedback then covers the registration error.
    input.registrationErrors[orphan.id] = "Registration failed.";
    EXPECT_EQ(shortcutsPaneModel(input, layout).rows[1].status, "Registration failed.");
    input.feedback[orphan.id] = "Include ⌘, ⌥, or ⌃ with your key.";
    input.recording = orphan.id;
    model = shortcutsPaneModel(input, layout);
    EXPECT_EQ(model.rows[1].status, "Include ⌘, ⌥, or ⌃ with your key.");
    EXPECT_EQ(model.rows[1].recorderLabel, "Press shortcut…");
    EXPECT_TRUE(model.addEnabled);
    // Pads the two bindings with 30 copies of the first. Adding was possible with two and is
    // turned off at 32.
    input.bindings.resize(32, binding);
    EXPECT_FALSE(shortcutsPaneModel(input, layout).addEnabled);
}

TEST(MacKeyPositionsTest, ScanCodesMapToMacPositions)
{
    EXPECT_EQ(macKeyCodeForScanCode(38), 0u) << "A";
    EXPECT_EQ(macKeyCodeForScanCode(32), 31u) << "O";
    EXPECT_EQ(macKeyCodeForScanCode(9), 53u) << "Escape";
    EXPECT_EQ(macKeyCodeForScanCode(96), 111u) << "F12";
    EXPECT_EQ(macKeyCodeForScanCode(133), 55u) << "Super is Command";
    // A code without a Mac position gives nullopt and not 0, because 0 is a valid result: it is
    // the key code of A.
    EXPECT_EQ(macKeyCodeForScanCode(0), std::nullopt);
    EXPECT_EQ(macKeyCodeForScanCode(107), std::nullopt) << "Print Screen";
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
