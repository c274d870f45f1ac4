#pragma once

#include "app/automation/HotKeyBackend.h"
#include "desktop/XcbConnection.h"
#include "desktop/XkbKeymap.h"
#include "platform/runtime/MainQueue.h"

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace tavelin {

// Global hot keys as passive key grabs on the X root window, on a connection of their own. Each
// combination is grabbed four times (with and without Caps Lock and Num Lock held) so that the lock
// keys do not swallow it; ⌘ is Super, ⌥ is Alt. A grab another client already holds (BadAccess)
// fails the registration. A press is matched to its identifier when X delivers it and reaches the
// handler as a task on `mainQueue`; presses no registration matches, and auto-repeats of a held
// key, are ignored. Without an X display installHandler() answers false. Main thread only.
class X11HotKeyBackend final : public HotKeyBackend
{
public:
    explicit X11HotKeyBackend(MainQueue& mainQueue, std::optional<std::string> displayName = std::nullopt);
    ~X11HotKeyBackend() override;
    X11HotKeyBackend(const X11HotKeyBackend&) = delete;
    X11HotKeyBackend& operator=(const X11HotKeyBackend&) = delete;

    bool installHandler(PressHandler handler) override;
    bool registerHotKey(std::uint32_t id, std::uint32_t keyCode, ShortcutModifiers modifiers) override;
    void unregisterHotKey(std::uint32_t id) override;
    void unregisterAll() override;

private:
    struct Grab
    {
        xcb_keycode_t keyCode = 0;
        std::uint16_t modifiers = 0;
        auto operator<=>(const Grab&) const = default;
    };

    bool connect();
    std::uint16_t coreModifiers(ShortcutModifiers modifiers) const;
    std::set<std::uint16_t> lockVariants() const;
    void ungrab(const Grab& grab);
    void handleEvent(xcb_generic_event_t* event);

    MainQueue& m_mainQueue;
    std::optional<std::string> m_displayName;
    std::unique_ptr<XcbConnection> m_connection;
    std::unique_ptr<XkbKeymap> m_keymap;
    XkbKeymap::ModifierMasks m_masks;
    std::map<std::uint32_t, Grab> m_grabs;
    std::set<xcb_keycode_t> m_keysDown;
    PressHandler m_handler;
    std::shared_ptr<int> m_lifeToken = std::make_shared<int>(0); // queued presses hold it weakly
};

} // namespace tavelin
