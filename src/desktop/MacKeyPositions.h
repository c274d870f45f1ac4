#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tavelin {

// Stored shortcuts name keys by the Mac's virtual key codes, which are physical positions on the
// ANSI keyboard. XKB names the same positions ("AC01" is the key labelled A on a US keyboard), so
// a key code maps to the desktop's own key through the current keymap, whatever keycode set the
// X server uses. Command is the Super key and Option is Alt. Absent for codes that have no key on a
// PC keyboard (Function, the Japanese input keys).
std::optional<std::string_view> xkbKeyNameForMacKeyCode(std::uint32_t keyCode);

// The Mac key code at the position of a key event's scan code: the X keycode of the evdev keycode
// set (the Linux input code + 8) that X servers and XWayland use. Absent for keys the Mac keyboard
// lacks (Print Screen, Scroll Lock) and for 0, which offscreen and synthetic events carry.
std::optional<std::uint32_t> macKeyCodeForScanCode(std::uint32_t scanCode);

} // namespace tavelin
