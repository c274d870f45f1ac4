/*
 * Spells a modifier set in fixed symbol order: raw value 9 (command and shift) gives "⇧⌘".
 */
#include "app/automation/ShortcutModifiers.h"

namespace tavelin {

std::string ShortcutModifiers::symbolString() const
{
    std::string text;
    if (contains(control()))
        text += "⌃";
    if (contains(option()))
        text += "⌥";
    if (contains(shift()))
        text += "⇧";
    if (contains(command()))
        text += "⌘";
    return text;
}

} // namespace tavelin
