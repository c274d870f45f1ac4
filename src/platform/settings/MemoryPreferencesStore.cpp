/*
 * Keeps set values and registered defaults in two separate maps, and a read tries the set values
 * first. Since neither map is copied into the other, removing a value uncovers its default again,
 * whichever of the two came first.
 */
#include "platform/settings/MemoryPreferencesStore.h"

namespace tavelin {

void MemoryPreferencesStore::registerDefaults(const PreferenceMap& defaults)
{
    for (const auto& [key, value] : defaults)
        m_registered.insert_or_assign(key, value);
}

std::optional<PreferenceValue> MemoryPreferencesStore::objectForKey(std::string_view key) const
{
    if (const auto found = m_values.find(key); found != m_values.end())
        return found->second;
    if (const auto found = m_registered.find(key); found != m_registered.end())
        return found->second;
    return std::nullopt;
}

void MemoryPreferencesStore::set(std::optional<PreferenceValue> value, std::string_view key)
{
    // Removing a key that was not set does nothing.
    if (value) {
        m_values.insert_or_assign(std::string(key), std::move(*value));
    } else if (const auto found = m_values.find(key); found != m_values.end()) {
        m_values.erase(found);
    }
}

} // namespace tavelin
