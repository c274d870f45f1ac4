#pragma once

#include "platform/Uuid.h"

#include <string>
#include <variant>

namespace tavelin {

// A problem in the list of global shortcuts: two enabled bindings on one combination, or an
// enabled binding on a combination macOS keeps for itself. Not stored.
struct ShortcutConflict
{
    struct DuplicateBinding
    {
        Uuid firstID;  // the earlier binding holding the combination
        Uuid secondID; // the later one
        bool operator==(const DuplicateBinding&) const = default;
    };
    struct ReservedSystemShortcut
    {
        Uuid bindingID;
        std::string reason; // the user-facing text, e.g. "⌘Q is reserved for Quit"
        bool operator==(const ReservedSystemShortcut&) const = default;
    };

    std::variant<DuplicateBinding, ReservedSystemShortcut> value;

    // "dup-<first>-<second>" or "sys-<binding>-<reason>": stable for the same list.
    std::string id() const;

    bool operator==(const ShortcutConflict&) const = default;
};

} // namespace tavelin
