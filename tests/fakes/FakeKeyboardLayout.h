#pragma once

#include "app/automation/KeyboardLayout.h"

#include <map>

namespace tavelin {

// A keyboard layout of the test's choosing: each listed key types the given text; others are unknown.
class FakeKeyboardLayout final : public KeyboardLayout
{
public:
    FakeKeyboardLayout() = default;
    explicit FakeKeyboardLayout(std::map<std::uint32_t, std::string> keys)
        : m_keys(std::move(keys))
    {}

    std::optional<std::string> unmodifiedCharacters(std::uint32_t keyCode) const override
    {
        const auto found = m_keys.find(keyCode);
        if (found == m_keys.end())
            return std::nullopt;
        return found->second;
    }

private:
    std::map<std::uint32_t, std::string> m_keys;
};

} // namespace tavelin
