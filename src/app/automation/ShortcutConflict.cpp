/*
 * Builds a conflict's id from its own contents, with a prefix that keeps the two kinds apart.
 */
#include "app/automation/ShortcutConflict.h"

namespace tavelin {

std::string ShortcutConflict::id() const
{
    if (const auto* duplicate = std::get_if<DuplicateBinding>(&value))
        return "dup-" + duplicate->firstID.string() + "-" + duplicate->secondID.string();
    const auto& reserved = std::get<ReservedSystemShortcut>(value);
    return "sys-" + reserved.bindingID.string() + "-" + reserved.reason;
}

} // namespace tavelin
