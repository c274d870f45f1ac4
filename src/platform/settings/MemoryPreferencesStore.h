#pragma once

#include "platform/settings/PreferencesStore.h"

namespace tavelin {

// Settings that live only as long as their holders: for tests, the interface-test fixture and
// runs whose settings file cannot be opened. No lock: one thread at a time.
class MemoryPreferencesStore final : public PreferencesStore
{
public:
    MemoryPreferencesStore() = default;

    void registerDefaults(const PreferenceMap& defaults) override;
    std::optional<PreferenceValue> objectForKey(std::string_view key) const override;
    void set(std::optional<PreferenceValue> value, std::string_view key) override;

    // Replaces everything set at once (registered defaults stay): for a store that mirrors a file.
    void replaceValues(PreferenceMap values) { m_values = std::move(values); }

    // What set stored, and the registered defaults, apart.
    const PreferenceMap& values() const { return m_values; }
    const PreferenceMap& registered() const { return m_registered; }

private:
    PreferenceMap m_values;
    PreferenceMap m_registered;
};

} // namespace tavelin
