#pragma once

#include "app/automation/HotKeyBackend.h"
#include "platform/runtime/MainQueue.h"

#include <map>
#include <set>
#include <utility>

namespace tavelin {

// A hot-key service in memory. Combinations in `taken` are refused as if another application held
// them; installable false makes installHandler() fail as without a display. press() queues the
// press on the main queue like the live backend, so the test decides when it arrives.
class FakeHotKeyBackend final : public HotKeyBackend
{
public:
    explicit FakeHotKeyBackend(MainQueue& mainQueue)
        : m_mainQueue(mainQueue)
    {}

    bool installHandler(PressHandler handler) override
    {
        ++installCalls;
        if (!installable)
            return false;
        m_handler = std::move(handler);
        return true;
    }
    bool registerHotKey(std::uint32_t id, std::uint32_t keyCode, ShortcutModifiers modifiers) override
    {
        unregisterHotKey(id);
        registerCalls.push_back(id);
        if (taken.count({keyCode, modifiers.rawValue()}))
            return false;
        hotKeys[id] = {keyCode, modifiers.rawValue()};
        return true;
    }
    void unregisterHotKey(std::uint32_t id) override { hotKeys.erase(id); }
    void unregisterAll() override
    {
        ++unregisterAllCalls;
        hotKeys.clear();
        m_handler = nullptr;
    }

    bool hasHandler() const { return static_cast<bool>(m_handler); }

    // Queues a press of the hot key registered under `id` (or of any id, to model a stale press).
    void press(std::uint32_t id)
    {
        auto handler = m_handler;
        m_mainQueue.post([handler, id] {
            if (handler)
                handler(id);
        });
    }
    // The id registered for a combination, or 0.
    std::uint32_t idFor(std::uint32_t keyCode, ShortcutModifiers modifiers) const
    {
        for (const auto& [id, combo] : hotKeys)
            if (combo == std::pair {keyCode, modifiers.rawValue()})
                return id;
        return 0;
    }

    bool installable = true;
    std::set<std::pair<std::uint32_t, std::uint32_t>> taken; // (key code, modifier raw value)
    std::map<std::uint32_t, std::pair<std::uint32_t, std::uint32_t>> hotKeys;
    std::vector<std::uint32_t> registerCalls;
    int installCalls = 0;
    int unregisterAllCalls = 0;

private:
    MainQueue& m_mainQueue;
    PressHandler m_handler;
};

} // namespace tavelin
