/*
 * Answers layout questions from a keymap that is built on the first call. Queries go through
 * read(), which checks the thread, connects at most once and routes X events through the keymap to
 * the change handler.
 */
#include "desktop/XkbKeyboardLayout.h"

namespace tavelin {

XkbKeyboardLayout::XkbKeyboardLayout(const std::optional<std::string>& displayName)
    : m_displayName(displayName)
{
}

XkbKeyboardLayout::~XkbKeyboardLayout()
{
    if (m_connection)
        m_connection->setEventHandler(nullptr);
}

bool XkbKeyboardLayout::read() const
{
    if (std::this_thread::get_id() != m_owner)
        return false;
    if (!m_read) {
        // Set before the attempt, so a failed connection is not tried again.
        m_read = true;
        m_connection = std::make_unique<XcbConnection>(m_displayName);
        if (m_connection->isConnected()) {
            m_keymap = std::make_unique<XkbKeymap>(m_connection->get());
            m_keymap->selectEvents();
            m_connection->setEventHandler([this](xcb_generic_event_t* event) {
                // handleEvent() stands first because it must update the keymap even when no change
                // handler is set.
                if (m_keymap->handleEvent(event) && m_onChange)
                    m_onChange();
            });
            m_connection->scheduleDispatch(); // events that arrived while the keymap was read
        }
    }
    // A keymap object can exist without a usable XKB extension, hence the extra isValid() test in
    // isAvailable().
    return m_keymap != nullptr;
}

bool XkbKeyboardLayout::isAvailable() const
{
    return read() && m_keymap->isValid();
}

std::optional<std::string> XkbKeyboardLayout::unmodifiedCharacters(std::uint32_t keyCode) const
{
    if (!read())
        return std::nullopt;
    return m_keymap->unmodifiedCharacters(keyCode);
}

} // namespace tavelin
