#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/settings/PreferenceValue.h"

namespace tavelin {

// The key-value store behind every setting. Stores are shared objects: every holder of one sees
// the same values. Implementations: FilePreferencesStore (one JSON file per domain, usable from
// any thread) and MemoryPreferencesStore (tests, and runs whose file cannot be opened; one
// thread at a time).
//
// Typed reads all start from objectForKey (a stored value, else the registered default) and
// convert by one rule for every store:
// - stringForKey / dataForKey: only a value of that kind; everything else, numbers included, is
//   none.
// - doubleForKey / integerForKey / boolForKey: booleans, integers and doubles convert (a boolean
//   is 1 or 0; a double becomes an integer by dropping the fraction, saturating at the 64-bit
//   limits, with NaN as 0; a number is true when it is non-zero and not NaN); every other kind,
//   text "1" included, and no value read as 0, 0 or false.
class PreferencesStore
{
public:
    virtual ~PreferencesStore() = default;

    // Makes the given values the defaults: a key with no stored value reads as its registered
    // default. A key registered again takes the new value. Stored values are not touched, and
    // registered values are never saved: they are registered anew at every launch.
    virtual void registerDefaults(const PreferenceMap& defaults) = 0;
    virtual std::optional<PreferenceValue> objectForKey(std::string_view key) const = 0;
    // Stores the value; no value removes the stored one, so the registered default shows again.
    virtual void set(std::optional<PreferenceValue> value, std::string_view key) = 0;
    // True while the store's latest save failed (a read-only folder, a full disk): values set now
    // last only as long as the run. Stores that keep nothing beyond the run say false, as they
    // never promised more.
    virtual bool isFailingToSave() const { return false; }

    std::optional<std::string> stringForKey(std::string_view key) const;
    std::optional<PreferenceData> dataForKey(std::string_view key) const;
    double doubleForKey(std::string_view key) const;
    std::int64_t integerForKey(std::string_view key) const;
    bool boolForKey(std::string_view key) const;

protected:
    PreferencesStore() = default;
    PreferencesStore(const PreferencesStore&) = default;
    PreferencesStore& operator=(const PreferencesStore&) = default;
};

} // namespace tavelin
