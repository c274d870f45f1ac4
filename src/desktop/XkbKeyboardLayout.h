#pragma once

#include <memory>
#include <thread>

#include "app/automation/KeyboardLayout.h"
#include "desktop/XcbConnection.h"
#include "desktop/XkbKeymap.h"

namespace tavelin {

// The user's current keyboard layout, read through XKB on its own X connection, and a notice
// whenever the keymap or the active group (layout) changes. Without an X display every answer is
// absent (labels fall back to the US legends) and no change is ever reported. Answers only on the
// thread that created it, as the shortcut labels expect; elsewhere absent. The connection is made
// and the keymap read on the first question (a few milliseconds the launch does not wait for):
// changes are reported from then on, since before it nobody holds an answer they would change.
class XkbKeyboardLayout final : public KeyboardLayoutSource
{
public:
    explicit XkbKeyboardLayout(const std::optional<std::string>& displayName = std::nullopt);
    ~XkbKeyboardLayout() override;

    bool isAvailable() const;
    std::optional<std::string> unmodifiedCharacters(std::uint32_t keyCode) const override;
    void setLayoutChangeHandler(std::function<void()> handler) override { m_onChange = std::move(handler); }

private:
    // Connects and reads the keymap once, on the owning thread; false without a keymap.
    bool read() const;

    std::optional<std::string> m_displayName;
    mutable bool m_read = false;
    mutable std::unique_ptr<XcbConnection> m_connection;
    mutable std::unique_ptr<XkbKeymap> m_keymap;
    std::function<void()> m_onChange;
    std::thread::id m_owner = std::this_thread::get_id();
};

} // namespace tavelin
