/*
 * Exercises a registrar that turns a list of shortcut bindings into system-wide hot keys, using a
 * fake backend, a fake keyboard layout and a hand-driven main queue. Tests pass apply() the
 * bindings, an optional set of available preset ids and a suspended flag, then read back the error
 * texts, the registered ids and the conflicts. A press goes from the backend through the queue to
 * the callback, which appends to `triggered`, so the queue has to be run before that vector means
 * anything. Hot key identifiers go on counting from one apply() to the next, which is how a stale
 * press is told from a fresh one.
 */
#include "app/automation/GlobalShortcutRegistrar.h"

#include <gtest/gtest.h>

#include "app/model/Preset.h"
#include "fakes/FakeHotKeyBackend.h"
#include "fakes/FakeKeyboardLayout.h"
#include "fakes/ManualMainQueue.h"

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

const ShortcutModifiers cmd = ShortcutModifiers::command();
const ShortcutModifiers opt = ShortcutModifiers::option();
const ShortcutModifiers shift = ShortcutModifiers::shift();

const Uuid idA = Uuid::fromLiteral("00000000-0000-4000-8000-00000000000A");
const Uuid idB = Uuid::fromLiteral("00000000-0000-4000-8000-00000000000B");
const Uuid idC = Uuid::fromLiteral("00000000-0000-4000-8000-00000000000C");
const Uuid idD = Uuid::fromLiteral("00000000-0000-4000-8000-00000000000D");
const Uuid presetX = Uuid::fromLiteral("11111111-0000-4000-8000-000000000001");

// The defaults give an enabled binding that opens the window, so a test spells out just what
// matters to it. Passing {} as the action value-initialises it, which the tests do for disabled
// bindings.
GlobalShortcutBinding binding(Uuid id,
                              std::uint32_t keyCode,
                              ShortcutModifiers modifiers,
                              ShortcutAction action = ShortcutAction::openWindow(),
                              bool enabled = true)
{
    return GlobalShortcutBinding{id, std::move(action), keyCode, modifiers, enabled};
}

class GlobalShortcutRegistrarTest : public ::testing::Test
{
protected:
    GlobalShortcutRegistrarTest()
        : backend(std::make_shared<FakeHotKeyBackend>(queue))
        , layout(std::make_shared<FakeKeyboardLayout>())
        , registrar(std::make_unique<GlobalShortcutRegistrar>(
              backend, layout, [this](const ShortcutAction& action) { triggered.push_back(action); }))
    {
    }

    // Members are built in declaration order and the backend's constructor takes the queue, so the
    // queue must stay first. Destruction runs in reverse: the registrar goes before `triggered`,
    // which its callback writes to.
    ManualMainQueue queue;
    std::shared_ptr<FakeHotKeyBackend> backend;
    std::shared_ptr<FakeKeyboardLayout> layout;
    std::vector<ShortcutAction> triggered;
    // Held by pointer so that a test can destroy the registrar while presses are still queued.
    std::unique_ptr<GlobalShortcutRegistrar> registrar;
};

TEST_F(GlobalShortcutRegistrarTest, EachEnabledBindingGetsAtMostOneTextInOrderOfTheTests)
{
    // The backend refuses key code 1 with these modifiers, which is how E3 gets past the
    // registrar's own checks and still fails.
    backend->taken = {{1, (opt | cmd).rawValue()}}; // ⌥⌘S is held by another application
    const std::vector<GlobalShortcutBinding> bindings{
        binding(idA, 31, opt | cmd),                                                            // ⌥⌘O: registered
        binding(idB, 31, opt | cmd, ShortcutAction::automatic()),                               // same combination
        binding(idC, 12, cmd, ShortcutAction::fullBlast()),                                     // ⌘Q
        binding(idD, 0, shift),                                                                 // no real modifier
        binding(Uuid::fromLiteral("00000000-0000-4000-8000-0000000000E1"), 12, cmd, {}, false), // disabled
        binding(Uuid::fromLiteral("00000000-0000-4000-8000-0000000000E2"), 2, opt | cmd,
                ShortcutAction::applyPreset(presetX)),                                    // deleted preset
        binding(Uuid::fromLiteral("00000000-0000-4000-8000-0000000000E3"), 1, opt | cmd), // taken elsewhere
        binding(Uuid::fromLiteral("00000000-0000-4000-8000-0000000000E4"), 1, opt | cmd), // still a duplicate
    };
    // The set names Full Blast alone, so presetX counts as missing. The last argument is the
    // suspended flag.
    registrar->apply(bindings, std::set<Uuid>{Preset::fullBlast().id}, false);

    // idA has no entry because the first binding of a duplicate pair keeps the combination. E1 is
    // also ⌘Q but disabled, so it gets no text. E4 is called a duplicate of E3 even though E3 was
    // refused: the check compares bindings, not successful registrations.
    const std::map<Uuid, std::string> expected{
        {idB, "Duplicate shortcut — another Tavelin action already uses ⌥⌘O."},
        {idC, "⌘Q is reserved for Quit — choose another combination."},
        {idD, "Shortcut must include ⌘, ⌥, or ⌃ with a non-modifier key."},
        {Uuid::fromLiteral("00000000-0000-4000-8000-0000000000E2"), "Preset is unavailable on this Mac."},
        {Uuid::fromLiteral("00000000-0000-4000-8000-0000000000E3"),
         "Could not register ⌥⌘S (in use by macOS or another app)."},
        {Uuid::fromLiteral("00000000-0000-4000-8000-0000000000E4"),
         "Duplicate shortcut — another Tavelin action already uses ⌥⌘S."},
    };
    EXPECT_EQ(registrar->registrationErrors(), expected);
    EXPECT_EQ(registrar->registeredBindingIDs(), std::set<Uuid>{idA});
    EXPECT_EQ(registrar->conflicts().size(), 3u); // A–B, reserved ⌘Q, E3–E4
    // The refused registration still used up its identifier.
    EXPECT_EQ(backend->registerCalls, (std::vector<std::uint32_t>{1, 2}));
    // Two bindings got as far as the backend, idA with 1 and E3 with 2. The other failures were
    // settled earlier and used no identifier.
    EXPECT_EQ(registrar->nextHotKeyID(), 3u);
}

TEST_F(GlobalShortcutRegistrarTest, ReservedLettersFollowTheLayout)
{
    // The map goes from key code to the letter typed. Key 0 now types q and key 12 types a, so the
    // reservation of ⌘Q has to move from key 12 to key 0.
    layout->switchTo({{46, "m"}, {0, "q"}, {12, "a"}}); // an AZERTY-like layout
    registrar->apply({binding(idA, 46, cmd), binding(idB, 0, cmd), binding(idC, 12, cmd)}, std::nullopt, false);
    EXPECT_EQ(registrar->registrationErrors().at(idA), "⌘M is reserved for Minimize — choose another combination.");
    EXPECT_EQ(registrar->registrationErrors().at(idB), "⌘Q is reserved for Quit — choose another combination.");
    // Key 12 with ⌘ is refused in the first test but registers here, which shows that the letter
    // decides and not the key code.
    EXPECT_EQ(registrar->registeredBindingIDs(), std::set<Uuid>{idC});
}

TEST_F(GlobalShortcutRegistrarTest, PresetsAreCheckedOnlyWhenAvailabilityIsGivenAndBuiltInsAreCanonical)
{
    const std::vector<GlobalShortcutBinding> bindings{
        binding(idA, 2, opt | cmd, ShortcutAction::applyPreset(presetX)),
        binding(idB, 3, opt | cmd, ShortcutAction::applyPreset(Preset::fullBlast().id)),
    };
    // With std::nullopt the available presets are unknown, so even presetX registers without an
    // error.
    registrar->apply(bindings, std::nullopt, false);
    EXPECT_TRUE(registrar->registrationErrors().empty());

    // An empty set, unlike std::nullopt, means that no preset is available, so idA drops out.
    registrar->apply(bindings, std::set<Uuid>{}, false); // Full Blast needs no preset list
    EXPECT_EQ(registrar->registeredBindingIDs(), std::set<Uuid>{idB});
    backend->press(backend->idFor(3, opt | cmd));
    queue.runUntilIdle();
    // The binding was made as applyPreset() with Full Blast's id, yet the callback receives
    // fullBlast(): a built-in preset is turned into its own action.
    EXPECT_EQ(triggered, std::vector<ShortcutAction>{ShortcutAction::fullBlast()});
}

TEST_F(GlobalShortcutRegistrarTest, APressQueuedBeforeAReapplyDoesNothing)
{
    registrar->apply({binding(idA, 31, opt | cmd, ShortcutAction::automatic())}, std::nullopt, false);
    const auto oldID = backend->idFor(31, opt | cmd);
    // This only queues the press. It is still waiting when the second apply() replaces the
    // registration.
    backend->press(oldID);
    // The same combination now does something else, under a new identifier.
    registrar->apply({binding(idA, 31, opt | cmd, ShortcutAction::fullBlast())}, std::nullopt, false);
    // With equal identifiers the queued press would look like a new one, and the check below would
    // prove nothing.
    ASSERT_NE(backend->idFor(31, opt | cmd), oldID);
    queue.runUntilIdle();
    EXPECT_TRUE(triggered.empty());

    // A press under the new identifier works, so the silence above was not caused by a dead
    // registration.
    backend->press(backend->idFor(31, opt | cmd));
    queue.runUntilIdle();
    EXPECT_EQ(triggered, std::vector<ShortcutAction>{ShortcutAction::fullBlast()});
}

TEST_F(GlobalShortcutRegistrarTest, SuspendingDropsEverythingButTheConflicts)
{
    // Both bindings use the same combination, so there is one conflict that can outlive the
    // suspension.
    const std::vector<GlobalShortcutBinding> bindings{binding(idA, 31, opt | cmd), binding(idB, 31, opt | cmd)};
    registrar->apply(bindings, std::nullopt, false);
    const auto id = backend->idFor(31, opt | cmd);
    backend->press(id);
    // Suspends while a press is queued; that press must be dropped along with the registrations.
    registrar->apply(bindings, std::nullopt, true);
    queue.runUntilIdle();

    EXPECT_TRUE(triggered.empty());
    EXPECT_TRUE(registrar->isSuspended());
    EXPECT_TRUE(registrar->registrationErrors().empty());
    EXPECT_TRUE(registrar->registeredBindingIDs().empty());
    EXPECT_EQ(registrar->conflicts().size(), 1u);
    EXPECT_TRUE(backend->hotKeys.empty());
    EXPECT_FALSE(backend->hasHandler());

    // Applying the same list unsuspended is enough to resume, with idA again winning over idB.
    registrar->apply(bindings, std::nullopt, false);
    EXPECT_EQ(registrar->registeredBindingIDs(), std::set<Uuid>{idA});
}

TEST_F(GlobalShortcutRegistrarTest, NoHandlerMeansEveryEnabledBindingFails)
{
    backend->installable = false;
    registrar->apply({binding(idA, 31, opt | cmd), binding(idB, 12, cmd), binding(idC, 2, cmd, {}, false)},
                     std::nullopt, false);
    // idB is the reserved ⌘Q, but the handler failure is reported instead of the reservation. The
    // disabled idC gets no text here either.
    const std::map<Uuid, std::string> expected{
        {idA, "Could not install macOS global shortcut handler."},
        {idB, "Could not install macOS global shortcut handler."},
    };
    EXPECT_EQ(registrar->registrationErrors(), expected);
    // Without a handler no registration is attempted, so no identifiers are used up.
    EXPECT_TRUE(backend->registerCalls.empty());
}

TEST_F(GlobalShortcutRegistrarTest, NothingRegisteredLeavesNoHandler)
{
    registrar->apply({binding(idA, 12, cmd)}, std::nullopt, false); // only a reserved combination
    // The handler is installed once although the sole binding turns out to be reserved, and it is
    // gone again by the time apply() returns.
    EXPECT_EQ(backend->installCalls, 1);
    EXPECT_FALSE(backend->hasHandler());
    registrar->apply({}, std::nullopt, false);
    EXPECT_FALSE(backend->hasHandler());
    EXPECT_TRUE(registrar->registrationErrors().empty());
}

TEST_F(GlobalShortcutRegistrarTest, IdentifiersWrapPastTheLargestToOne)
{
    // This is the largest 32-bit unsigned value. idA takes it, and idB gets 1 because the wrap
    // skips 0, leaving 2 as the next identifier.
    registrar->setNextHotKeyIDForTesting(4294967295u);
    registrar->apply({binding(idA, 31, opt | cmd), binding(idB, 32, opt | cmd)}, std::nullopt, false);
    EXPECT_EQ(backend->registerCalls, (std::vector<std::uint32_t>{4294967295u, 1}));
    EXPECT_EQ(registrar->nextHotKeyID(), 2u);
    // Called twice to show that a repeat with nothing registered changes nothing.
    registrar->unregisterAll();
    registrar->unregisterAll();
    EXPECT_EQ(registrar->nextHotKeyID(), 2u); // the counter survives
    EXPECT_TRUE(backend->hotKeys.empty());
    // Unregistering is not the same as suspending, so the flag stays false.
    EXPECT_FALSE(registrar->isSuspended());
}

TEST_F(GlobalShortcutRegistrarTest, PressesAfterTheRegistrarIsGoneOrForUnknownIdsDoNothing)
{
    registrar->apply({binding(idA, 31, opt | cmd)}, std::nullopt, false);
    // 999 was never handed out: one binding on a fresh registrar uses a single low identifier.
    backend->press(999);
    queue.runUntilIdle();
    EXPECT_TRUE(triggered.empty());

    backend->press(backend->idFor(31, opt | cmd));
    // The press is already queued when the registrar dies, so the queued work must notice that and
    // leave the callback alone.
    registrar.reset();
    queue.runUntilIdle();
    EXPECT_TRUE(triggered.empty());
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
