#include "desktop/X11HotKeyBackend.h"

#include <cstdlib>
#include <vector>
#include "desktop/XcbXkb.h"

namespace tavelin {

X11HotKeyBackend::X11HotKeyBackend(MainQueue& mainQueue, std::optional<std::string> displayName)
    : m_mainQueue(mainQueue)
    , m_displayName(std::move(displayName))
{
}

X11HotKeyBackend::~X11HotKeyBackend()
{
    unregisterAll();
}

bool X11HotKeyBackend::connect()
{
    if (m_connection && m_connection->isConnected() && !xcb_connection_has_error(m_connection->get()))
        return true;
    m_grabs.clear();
    m_keymap.reset();
    m_connection = std::make_unique<XcbConnection>(m_displayName);
    if (!m_connection->isConnected())
        return false;
    m_keymap = std::make_unique<XkbKeymap>(m_connection->get());
    if (!m_keymap->isValid())
        return false;
    // Without this a held key sends press, release, press, … and would fire again and again.
    xcb_xkb_per_client_flags(m_connection->get(), XCB_XKB_ID_USE_CORE_KBD, XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT,
                             XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT, 0, 0, 0);
    m_connection->setEventHandler([this](xcb_generic_event_t* event) { handleEvent(event); });
    m_connection->flush();
    return true;
}

bool X11HotKeyBackend::installHandler(PressHandler handler)
{
    if (!connect()) {
        m_handler = nullptr;
        return false;
    }
    // Every apply starts here: read the keymap afresh so that grabs follow a layout change.
    m_keymap->reload();
    m_masks = m_keymap->modifierMasks();
    m_connection->scheduleDispatch();
    m_handler = std::move(handler);
    return true;
}

std::uint16_t X11HotKeyBackend::coreModifiers(ShortcutModifiers modifiers) const
{
    std::uint16_t mask = 0;
    if (modifiers.contains(ShortcutModifiers::command()))
        mask |= m_masks.command;
    if (modifiers.contains(ShortcutModifiers::option()))
        mask |= m_masks.option;
    if (modifiers.contains(ShortcutModifiers::control()))
        mask |= m_masks.control;
    if (modifiers.contains(ShortcutModifiers::shift()))
        mask |= m_masks.shift;
    return mask;
}

std::set<std::uint16_t> X11HotKeyBackend::lockVariants() const
{
    return {0, m_masks.capsLock, m_masks.numLock, static_cast<std::uint16_t>(m_masks.capsLock | m_masks.numLock)};
}

bool X11HotKeyBackend::registerHotKey(std::uint32_t id, std::uint32_t keyCode, ShortcutModifiers modifiers)
{
    unregisterHotKey(id);
    if (!m_connection || !m_connection->isConnected() || !m_keymap)
        return false;
    const auto code = m_keymap->keyCode(keyCode);
    if (!code)
        return false;
    const Grab grab {*code, coreModifiers(modifiers)};
    for (const auto& [otherID, other] : m_grabs)
        if (other == grab)
            return false; // one X client cannot hold one grab twice; nor should two of our hot keys

    xcb_connection_t* connection = m_connection->get();
    std::vector<xcb_void_cookie_t> cookies;
    for (const auto locks : lockVariants())
        cookies.push_back(xcb_grab_key_checked(connection, 1, m_connection->root(),
                                               static_cast<std::uint16_t>(grab.modifiers | locks), grab.keyCode,
                                               XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    bool refused = false;
    for (const auto cookie : cookies) {
        if (xcb_generic_error_t* error = xcb_request_check(connection, cookie)) {
            refused = true; // BadAccess: another client holds this combination
            std::free(error);
        }
    }
    m_connection->scheduleDispatch();
    if (refused) {
        // Some variants may have succeeded; ungrabbing a variant we never held is harmless.
        ungrab(grab);
        return false;
    }
    m_grabs[id] = grab;
    return true;
}

void X11HotKeyBackend::ungrab(const Grab& grab)
{
    if (!m_connection || !m_connection->isConnected())
        return;
    for (const auto locks : lockVariants())
        xcb_ungrab_key(m_connection->get(), grab.keyCode, m_connection->root(),
                       static_cast<std::uint16_t>(grab.modifiers | locks));
    m_connection->flush();
}

void X11HotKeyBackend::unregisterHotKey(std::uint32_t id)
{
    const auto found = m_grabs.find(id);
    if (found == m_grabs.end())
        return;
    const Grab grab = found->second;
    m_grabs.erase(found);
    ungrab(grab);
    // A release may never reach us once the grab is gone; a stale entry would swallow a press.
    m_keysDown.erase(grab.keyCode);
}

void X11HotKeyBackend::unregisterAll()
{
    const auto grabs = std::move(m_grabs);
    m_grabs.clear();
    for (const auto& [id, grab] : grabs)
        ungrab(grab);
    m_handler = nullptr;
    m_keysDown.clear();
}

void X11HotKeyBackend::handleEvent(xcb_generic_event_t* event)
{
    const auto type = event->response_type & 0x7f;
    if (type == XCB_KEY_RELEASE) {
        m_keysDown.erase(reinterpret_cast<xcb_key_release_event_t*>(event)->detail);
        return;
    }
    if (type != XCB_KEY_PRESS)
        return;
    const auto* press = reinterpret_cast<xcb_key_press_event_t*>(event);
    if (!m_keysDown.insert(press->detail).second)
        return; // an auto-repeat of a key still held
    const std::uint16_t relevant = m_masks.command | m_masks.option | m_masks.control | m_masks.shift;
    const Grab pressed {press->detail, static_cast<std::uint16_t>(press->state & relevant)};
    for (const auto& [id, grab] : m_grabs) {
        if (grab != pressed)
            continue;
        // The identifier is fixed now: if the hot keys are re-registered before the task runs, it
        // names nothing and the press is dropped rather than firing another binding.
        std::weak_ptr<int> alive = m_lifeToken;
        const std::uint32_t hotKeyID = id;
        m_mainQueue.post([this, alive, hotKeyID] {
            if (alive.expired() || !m_handler)
                return;
            const auto handler = m_handler;
            handler(hotKeyID);
        });
        return;
    }
}

} // namespace tavelin
