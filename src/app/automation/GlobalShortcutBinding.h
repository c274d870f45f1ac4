#pragma once

#include "app/automation/KeyboardLayout.h"
#include "app/automation/ShortcutAction.h"
#include "app/automation/ShortcutConflict.h"
#include "app/automation/ShortcutModifiers.h"
#include "platform/Uuid.h"

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tavelin {

// One global hot key: a key (the Mac's virtual key code, i.e. the physical ANSI position) with
// modifiers, bound to an action. A disabled binding stays in the list but is neither registered
// nor checked for conflicts. JSON reading checks no ranges; hasValidStructure() is the filter.
// Labels follow the keyboard layout passed in, so they change when the user switches layouts.
struct GlobalShortcutBinding
{
    Uuid id;
    ShortcutAction action;
    std::uint32_t keyCode = 0;
    ShortcutModifiers modifiers;
    bool enabled = true;

    // The combination under which bindings are compared for duplicates.
    struct KeyCombo
    {
        std::uint32_t keyCode = 0;
        ShortcutModifiers modifiers;
        auto operator<=>(const KeyCombo&) const = default;
    };
    KeyCombo combo() const { return {keyCode, modifiers}; }

    // Keys that are modifiers by themselves (Command, Shift, Option, Control, Caps Lock, Function).
    static const std::set<std::uint32_t>& modifierOnlyKeyCodes();

    // At least one of command, option, control (shift alone is not enough), a key code of at most
    // 127 that is not a modifier key.
    bool hasValidStructure() const;

    // Return, Tab, arrows, function and keypad keys: a fixed label whatever the layout.
    static std::optional<std::string> specialKeyLabel(std::uint32_t keyCode);
    // What the key types in `layout`, trimmed and upper-cased; absent when unknown or non-printing.
    static std::optional<std::string> activeLayoutCharacter(std::uint32_t keyCode, const KeyboardLayout& layout);
    // The US ANSI legend, or "Key <code>".
    static std::string ansiFallbackLabel(std::uint32_t keyCode);
    static std::string keyLabel(std::uint32_t keyCode, const KeyboardLayout& layout);
    // Modifier symbols followed by the key label, e.g. "⌃⌥⌘O": the one way a combination is shown.
    static std::string displayString(std::uint32_t keyCode, ShortcutModifiers modifiers, const KeyboardLayout& layout);

    // Why macOS keeps a command-only combination (Spotlight, App Switcher, Quit, Close Window, Hide,
    // Minimize), or absent. The letter test uses `resolvedCharacter` when the caller has the key
    // press's own characters, else the layout, else the ANSI legend.
    static std::optional<std::string> reservedSystemReason(std::uint32_t keyCode,
                                                           ShortcutModifiers modifiers,
                                                           const std::optional<std::string>& resolvedCharacter,
                                                           const KeyboardLayout& layout);

    // Reserved combinations and duplicates among the enabled bindings, in the order found; the
    // first holder of a combination is paired with every later one.
    static std::vector<ShortcutConflict> detectConflicts(const std::vector<GlobalShortcutBinding>& bindings,
                                                         const KeyboardLayout& layout);

    bool operator==(const GlobalShortcutBinding&) const = default;
};

void to_json(nlohmann::json& out, const GlobalShortcutBinding& binding);
void from_json(const nlohmann::json& in, GlobalShortcutBinding& binding);

} // namespace tavelin
