#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tavelin {

// Series keys ("fan.0", "smc:TC0P", "sys.cpu") interned to dense indices, for the stores that keep
// a series or a peak per key and are handed readings of the same keys tick after tick. internAt()
// remembers which key sat at each position of the last reading, so a reading shaped like it
// resolves each key with one comparison rather than a search among every key. Indices stay valid
// for the index's lifetime. Not thread-safe.
class SeriesKeyIndex
{
public:
    // The index of `key`, added when new.
    std::size_t intern(std::string_view key);
    // The same for the key at `position` of a reading's key sequence.
    std::size_t internAt(std::size_t position, std::string_view key);
    std::optional<std::size_t> find(std::string_view key) const;

    const std::string& key(std::size_t index) const { return m_keys[index]; }
    std::size_t size() const { return m_keys.size(); }
    // Every key with its index, keys ascending.
    const std::map<std::string, std::size_t, std::less<>>& sorted() const { return m_sorted; }

private:
    std::vector<std::string> m_keys;
    std::map<std::string, std::size_t, std::less<>> m_sorted;
    std::vector<std::size_t> m_byPosition;
};

// A value per series key (the live charts' series, the session's peaks), found through a
// SeriesKeyIndex: a reading's keys, given with their positions, resolve with one comparison each.
// Not thread-safe.
template <class V>
class SeriesMap
{
public:
    // The value of the key at `position` of a reading's key sequence; `make()` gives it when absent.
    template <class Make>
    V& at(std::size_t position, std::string_view key, Make&& make)
    {
        const auto index = m_keys.internAt(position, key);
        if (index >= m_values.size())
            m_values.resize(index + 1);
        auto& value = m_values[index];
        if (!value) {
            value.emplace(make());
            ++m_count;
        }
        return *value;
    }
    const V* find(std::string_view key) const
    {
        const auto index = m_keys.find(key);
        return index && *index < m_values.size() && m_values[*index] ? &*m_values[*index] : nullptr;
    }
    const V& at(std::string_view key) const
    {
        if (const V* value = find(key))
            return *value;
        throw std::out_of_range("no series \"" + std::string(key) + "\"");
    }
    std::size_t count(std::string_view key) const { return find(key) ? 1 : 0; }
    // How many keys hold a value.
    std::size_t size() const { return m_count; }
    // Every value goes; the keys stay interned.
    void clear()
    {
        for (auto& value : m_values)
            value.reset();
        m_count = 0;
    }
    // `visit(key, value)` for every key that holds a value, keys ascending.
    template <class Visit>
    void forEach(Visit&& visit) const
    {
        for (const auto& [key, index] : m_keys.sorted())
            if (index < m_values.size() && m_values[index])
                visit(key, *m_values[index]);
    }

private:
    SeriesKeyIndex m_keys;
    std::vector<std::optional<V>> m_values;
    std::size_t m_count = 0;
};

} // namespace tavelin
