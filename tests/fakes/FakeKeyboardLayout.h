#pragma once

#include "app/automation/KeyboardLayout.h"

#include <functional>
#include <map>

namespace tavelin {

// A keyboard layout of the test's choosing: each listed key types the given text; others are
// unknown. switchTo() changes the keys and reports the change as a layout switch would.
class FakeKeyboardLayout final : public KeyboardLayoutSource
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

    void setLayoutChangeHandler(std::function<void()> handler) override { m_onChange = std::move(handler); }

    void switchTo(std::map<std::uint32_t, std::string> keys)
    {
        m_keys = std::move(keys);
        if (m_onChange)
            m_onChange();
    }

private:
    std::map<std::uint32_t, std::string> m_keys;
    std::function<void()> m_onChange;
};

} // namespace tavelin
