#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <variant>

#include "platform/runtime/Clock.h"

namespace tavelin {

// A byte buffer kept in the settings (JSON documents are stored this way). A type of its own so
// that bytes and text stay different kinds of value.
struct PreferenceData
{
    std::string bytes;
    bool operator==(const PreferenceData&) const = default;
};

// One settings value. The kind is kept exactly: a boolean is never an integer, an integer never
// a double, text never bytes; the typed reads of PreferencesStore define how one kind reads as
// another. Literals keep their kind: 5 is an integer, 2.5 a double, "celsius" text.
using PreferenceValue = std::variant<bool, std::int64_t, double, std::string, PreferenceData, WallTime>;

using PreferenceMap = std::map<std::string, PreferenceValue, std::less<>>;

} // namespace tavelin
