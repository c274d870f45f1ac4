#pragma once

#include "app/automation/ShortcutModifiers.h"

#include <cstdint>
#include <functional>

namespace tavelin {

// The system-wide hot-key service below GlobalShortcutRegistrar. Live: X11HotKeyBackend (key
// grabs on the X root window); tests: FakeHotKeyBackend. Key codes are the Mac's virtual key codes
// (physical ANSI positions); the live backend maps them to the desktop's own. Main thread only;
// presses reach the handler as tasks on the main queue, never inside the call that caused them.
class HotKeyBackend
{
public:
    using PressHandler = std::function<void(std::uint32_t hotKeyID)>;

    virtual ~HotKeyBackend() = default;

    // Makes presses of this backend's hot keys reach `handler`; false when that is impossible (no
    // display). Calling it again replaces the handler.
    virtual bool installHandler(PressHandler handler) = 0;
    // True when the combination is now registered under `id`; whatever `id` held before is dropped
    // first. False when the desktop refuses it (taken by another application, unknown key).
    virtual bool registerHotKey(std::uint32_t id, std::uint32_t keyCode, ShortcutModifiers modifiers) = 0;
    virtual void unregisterHotKey(std::uint32_t id) = 0;
    // Drops every hot key and the handler.
    virtual void unregisterAll() = 0;
};

} // namespace tavelin
