/*
 * Gives each new key the next index in m_keys and removes none, while m_byPosition lets internAt()
 * skip the map search when a position repeats its key.
 */
#include "app/hardware/SeriesKeyIndex.h"

namespace tavelin {

std::size_t SeriesKeyIndex::intern(std::string_view key)
{
    if (const auto found = m_sorted.find(key); found != m_sorted.end())
        return found->second;
    const std::size_t index = m_keys.size();
    m_keys.emplace_back(key);
    m_sorted.emplace(std::string(key), index);
    return index;
}

std::size_t SeriesKeyIndex::internAt(std::size_t position, std::string_view key)
{
    if (position < m_byPosition.size() && m_keys[m_byPosition[position]] == key)
        return m_byPosition[position];
    const std::size_t index = intern(key);
    // Positions skipped over get index 0, only a guess: the key comparison above decides whether
    // it applies.
    if (position >= m_byPosition.size())
        m_byPosition.resize(position + 1);
    m_byPosition[position] = index;
    return index;
}

std::optional<std::size_t> SeriesKeyIndex::find(std::string_view key) const
{
    if (const auto found = m_sorted.find(key); found != m_sorted.end())
        return found->second;
    return std::nullopt;
}

} // namespace tavelin
