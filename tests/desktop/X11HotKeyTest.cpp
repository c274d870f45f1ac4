/*
 * Checks global shortcuts end to end against a real X server started for each fixture test. One
 * client, the registrar with its backend and layout, grabs key combinations, while a second client
 * types, grabs and remaps keys on the same display. Key presses travel from the second client
 * through the server to the backend, and reach the recorded actions while the test pumps the
 * manual queue. The last test needs no server and covers what is reported when the display can't
 * be opened.
 */
#include <cstdlib>

#include <gtest/gtest.h>
#include <xcb/xtest.h>

#include "DesktopTestSupport.h"
#include "app/automation/GlobalShortcutRegistrar.h"
#include "desktop/X11HotKeyBackend.h"
#include "desktop/XcbConnection.h"
#include "desktop/XkbKeyboardLayout.h"
#include "desktop/XkbKeymap.h"

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

const ShortcutModifiers cmd = ShortcutModifiers::command();
const ShortcutModifiers opt = ShortcutModifiers::option();
const Uuid idA = Uuid::fromLiteral("00000000-0000-4000-8000-00000000000A");
const Uuid idB = Uuid::fromLiteral("00000000-0000-4000-8000-00000000000B");
// These codes go both into the bindings and through the keymap's keyCode() when the other client
// types, so one constant means the same physical key on both sides.
constexpr std::uint32_t keyO = 31, keyY = 16, keyCommand = 55, keyOption = 58, keyCapsLock = 57;

// Another X client: types with XTest and grabs keys, as other applications would.
class OtherClient
{
public:
    explicit OtherClient(const std::string& display)
        : m_connection(display)
        , m_keymap(m_connection.get())
    {
    }

    // Holds every key down in order, then lets go in reverse, as fingers do.
    void type(std::vector<std::uint32_t> macKeys)
    {
        // The order matters: a grab on O with Command and Option matches only if both modifiers
        // are already down when O goes down, so callers list modifiers first. {Command, Option, O}
        // releases as O, Option, Command.
        for (const auto key : macKeys)
            fake(XCB_KEY_PRESS, key);
        for (auto key = macKeys.rbegin(); key != macKeys.rend(); ++key)
            fake(XCB_KEY_RELEASE, *key);
        // Without this round trip the fake events could still sit in the client's output buffer
        // when the test starts waiting for their effect.
        sync();
    }

    void grab(std::uint32_t macKey, std::uint16_t modifiers)
    {
        // The server lets one client hold a given key and modifier combination on a window, so a
        // later grab of the same pair on the root by someone else is refused.
        xcb_grab_key(m_connection.get(), 1, m_connection.root(), modifiers, *m_keymap.keyCode(macKey),
                     XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        sync();
    }

    // Makes the key at `macKey` type `keysym` (and its shifted form), as a layout switch would.
    void remap(std::uint32_t macKey, xcb_keysym_t keysym, xcb_keysym_t shifted)
    {
        const xcb_keysym_t symbols[2] = {keysym, shifted};
        // Changes one keycode with two symbols: the first is typed plain, the second with Shift.
        // The mapping belongs to the server, so other clients are told of it too.
        xcb_change_keyboard_mapping(m_connection.get(), 1, *m_keymap.keyCode(macKey), 2, symbols);
        sync();
    }

    XkbKeymap& keymap() { return m_keymap; }

private:
    void fake(std::uint8_t type, std::uint32_t macKey)
    {
        // For XTest the time is a delay, and XCB_CURRENT_TIME means none. The window and
        // coordinates have no meaning for key events.
        xcb_test_fake_input(m_connection.get(), type, *m_keymap.keyCode(macKey), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    }
    void sync()
    {
        // A reply arrives only after the server has handled the requests sent before it, so asking
        // for the focus serves as a barrier. The reply is heap memory that the caller must free.
        std::free(xcb_get_input_focus_reply(m_connection.get(), xcb_get_input_focus(m_connection.get()), nullptr));
    }

    // Must stay declared before the keymap, which is built from this connection.
    XcbConnection m_connection;
    XkbKeymap m_keymap;
};

class X11HotKeyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here makes GoogleTest skip the test body, so the pointers below are
        // never used while null.
        ASSERT_TRUE(xvfb.started()) << "Xvfb could not be started";
        layout = std::make_shared<XkbKeyboardLayout>(xvfb.display());
        backend = std::make_shared<X11HotKeyBackend>(queue, xvfb.display());
        registrar = std::make_unique<GlobalShortcutRegistrar>(
            backend, layout, [this](const ShortcutAction& action) { triggered.push_back(action); });
        other = std::make_unique<OtherClient>(xvfb.display());
    }

    // Declared first so that it is destroyed last, after the clients connected to it.
    XvfbServer xvfb;
    ManualMainQueue queue;
    std::shared_ptr<XkbKeyboardLayout> layout;
    std::shared_ptr<X11HotKeyBackend> backend;
    std::unique_ptr<GlobalShortcutRegistrar> registrar;
    std::unique_ptr<OtherClient> other;
    std::vector<ShortcutAction> triggered;
};

TEST_F(X11HotKeyTest, APressFromAnyClientRunsTheActionWhateverTheLockKeys)
{
    registrar->apply({{idA, ShortcutAction::fullBlast(), keyO, opt | cmd, true}}, std::nullopt, false);
    ASSERT_TRUE(registrar->registrationErrors().empty());

    other->type({keyOption, keyO}); // not the combination: nobody grabbed it for us
    // The absence of an event can't be waited for, so the queue is pumped for a fixed time before
    // checking that nothing came.
    pumpFor(queue, std::chrono::milliseconds(200));
    EXPECT_TRUE(triggered.empty());

    other->type({keyCommand, keyOption, keyO});
    ASSERT_TRUE(pumpUntil(queue, [&] { return triggered.size() == 1; }));
    EXPECT_EQ(triggered[0], ShortcutAction::fullBlast());

    // X matches a grab's modifiers exactly, and Caps Lock adds its own bit to the key state. A
    // grab for Command and Option alone would miss this press.
    other->type({keyCapsLock}); // Caps Lock on
    other->type({keyCommand, keyOption, keyO});
    ASSERT_TRUE(pumpUntil(queue, [&] { return triggered.size() == 2; }));
    other->type({keyCapsLock});

    registrar->unregisterAll();
    other->type({keyCommand, keyOption, keyO});
    pumpFor(queue, std::chrono::milliseconds(200));
    EXPECT_EQ(triggered.size(), 2u);
}

TEST_F(X11HotKeyTest, ACombinationAnotherClientGrabbedIsReportedAndTheRestStillRegister)
{
    const auto masks = other->keymap().modifierMasks();
    // Has to come before apply(), because the first client to grab wins and the registrar must be
    // the one refused.
    other->grab(keyO, masks.command | masks.option);
    registrar->apply({{idA, ShortcutAction::automatic(), keyO, opt | cmd, true},
                      {idB, ShortcutAction::fullBlast(), keyY, opt | cmd, true}},
                     std::nullopt, false);
    EXPECT_EQ(registrar->registrationErrors(),
              (std::map<Uuid, std::string>{{idA, "Could not register ⌥⌘O (in use by macOS or another app)."}}));
    EXPECT_EQ(registrar->registeredBindingIDs(), std::set<Uuid>{idB});

    other->type({keyCommand, keyOption, keyY});
    ASSERT_TRUE(pumpUntil(queue, [&] { return triggered.size() == 1; }));
    // Only the second binding carries fullBlast, so this also shows that the press did not run the
    // refused one.
    EXPECT_EQ(triggered[0], ShortcutAction::fullBlast());
}

TEST_F(X11HotKeyTest, TheLayoutNamesKeysAndReportsAKeymapChange)
{
    EXPECT_EQ(layout->unmodifiedCharacters(keyO), "o");
    EXPECT_EQ(layout->unmodifiedCharacters(49), " ");
    EXPECT_EQ(layout->unmodifiedCharacters(63), std::nullopt); // Function: no PC key
    int changes = 0;
    layout->setLayoutChangeHandler([&] { ++changes; });

    other->remap(keyY, 'z', 'Z'); // the German layout's key at the Y position
    ASSERT_TRUE(pumpUntil(queue, [&] { return changes > 0; }));
    EXPECT_EQ(layout->unmodifiedCharacters(keyY), "z");
    EXPECT_EQ(GlobalShortcutBinding::displayString(keyY, opt | cmd, *layout), "⌥⌘Z");
}

TEST(X11HotKeyWithoutDisplayTest, EveryEnabledBindingGetsTheHandlerText)
{
    ManualMainQueue queue;
    const std::string noDisplay = ":65000";
    auto layout = std::make_shared<XkbKeyboardLayout>(noDisplay);
    EXPECT_FALSE(layout->isAvailable());
    EXPECT_EQ(layout->unmodifiedCharacters(keyO), std::nullopt);
    // No grab can succeed without a display, so no action will run and the trigger callback may be
    // null.
    GlobalShortcutRegistrar registrar(std::make_shared<X11HotKeyBackend>(queue, noDisplay), layout, nullptr);
    registrar.apply({{idA, ShortcutAction::automatic(), keyO, opt | cmd, true}}, std::nullopt, false);
    EXPECT_EQ(registrar.registrationErrors(),
              (std::map<Uuid, std::string>{{idA, "Could not install macOS global shortcut handler."}}));
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
