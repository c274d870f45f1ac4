#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace tavelin {

// The keyboard layout the user has selected now, asked for the character a key produces. Key
// codes are the Mac's virtual key codes (physical ANSI positions, 0 = the key labelled A on a US
// keyboard); the live implementation maps them to the desktop's own key codes. Implementations
// answer absent when they cannot tell: no layout data, a dead key, a failed translation, or a
// call off the thread that may ask the desktop (the main thread). Tests use a fake layout.
class KeyboardLayout
{
public:
    virtual ~KeyboardLayout() = default;
    // The text the key types with no modifier held, as produced (not trimmed or upper-cased).
    virtual std::optional<std::string> unmodifiedCharacters(std::uint32_t keyCode) const = 0;
};

// The current layout plus a notice when the user switches layouts (or the keymap changes), so
// that shortcut labels and registrations can be redone. Live: XkbKeyboardLayout; tests:
// FakeKeyboardLayout. The handler runs on the main thread, once per change.
class KeyboardLayoutSource : public KeyboardLayout
{
public:
    virtual void setLayoutChangeHandler(std::function<void()> handler) = 0;
};

// A layout that never knows: labels fall back to the US ANSI legends.
class NoKeyboardLayout final : public KeyboardLayout
{
public:
    std::optional<std::string> unmodifiedCharacters(std::uint32_t) const override { return std::nullopt; }
};

} // namespace tavelin
