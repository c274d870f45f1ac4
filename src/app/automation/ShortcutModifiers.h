#pragma once

#include <cstdint>
#include <string>

namespace tavelin {

// The modifier keys of a global shortcut: a set of four flags in one raw value (command 1,
// option 2, control 4, shift 8). No other bit ever exists: every way of making a value masks the
// raw value to these four bits, so a stored 255 reads back as 15.
class ShortcutModifiers
{
public:
    static constexpr std::uint32_t allBits = 15;

    constexpr ShortcutModifiers() = default;
    constexpr explicit ShortcutModifiers(std::uint32_t rawValue)
        : m_rawValue(rawValue & allBits)
    {}

    static constexpr ShortcutModifiers command() { return ShortcutModifiers(1); }
    static constexpr ShortcutModifiers option() { return ShortcutModifiers(2); }
    static constexpr ShortcutModifiers control() { return ShortcutModifiers(4); }
    static constexpr ShortcutModifiers shift() { return ShortcutModifiers(8); }

    constexpr std::uint32_t rawValue() const { return m_rawValue; }
    constexpr bool isEmpty() const { return m_rawValue == 0; }
    constexpr bool contains(ShortcutModifiers other) const { return (m_rawValue & other.m_rawValue) == other.m_rawValue; }
    constexpr bool intersects(ShortcutModifiers other) const { return (m_rawValue & other.m_rawValue) != 0; }

    constexpr ShortcutModifiers operator|(ShortcutModifiers o) const { return ShortcutModifiers(m_rawValue | o.m_rawValue); }
    constexpr ShortcutModifiers operator&(ShortcutModifiers o) const { return ShortcutModifiers(m_rawValue & o.m_rawValue); }
    constexpr ShortcutModifiers operator^(ShortcutModifiers o) const { return ShortcutModifiers(m_rawValue ^ o.m_rawValue); }
    constexpr ShortcutModifiers subtracting(ShortcutModifiers o) const
    {
        return ShortcutModifiers(m_rawValue & ~o.m_rawValue);
    }
    constexpr void insert(ShortcutModifiers o) { *this = *this | o; }
    constexpr void remove(ShortcutModifiers o) { *this = subtracting(o); }

    // The symbols of the set flags in the order ⌃ ⌥ ⇧ ⌘, with nothing between them.
    std::string symbolString() const;

    auto operator<=>(const ShortcutModifiers&) const = default;

private:
    std::uint32_t m_rawValue = 0;
};

} // namespace tavelin
