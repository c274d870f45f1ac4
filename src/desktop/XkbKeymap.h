#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <xcb/xcb.h>

struct xkb_context;
struct xkb_keymap;
struct xkb_state;

namespace tavelin {

// The keyboard of one X connection as XKB describes it: the keymap and the current group
// (layout), kept current from XKB events once selectEvents() was called. Answers in the Mac's key
// codes (physical positions). Not thread-safe: use it from the thread that owns the connection.
class XkbKeymap
{
public:
    // Real modifier masks of the core protocol for the shortcut modifiers and the lock keys.
    struct ModifierMasks
    {
        std::uint16_t command = XCB_MOD_MASK_4; // Super
        std::uint16_t option = XCB_MOD_MASK_1;  // Alt
        std::uint16_t control = XCB_MOD_MASK_CONTROL;
        std::uint16_t shift = XCB_MOD_MASK_SHIFT;
        std::uint16_t capsLock = XCB_MOD_MASK_LOCK;
        std::uint16_t numLock = XCB_MOD_MASK_2;
    };

    explicit XkbKeymap(xcb_connection_t* connection);
    ~XkbKeymap();
    XkbKeymap(const XkbKeymap&) = delete;
    XkbKeymap& operator=(const XkbKeymap&) = delete;

    // False when the server has no usable XKB extension; every answer is then absent.
    bool isValid() const { return m_keymap != nullptr; }
    // Re-reads keymap and state from the server.
    bool reload();
    // Asks the server for keymap and group changes on this connection.
    void selectEvents();
    // Follows an XKB event; true when the keymap or the effective layout changed. Other events: false.
    bool handleEvent(const xcb_generic_event_t* event);

    std::optional<xcb_keycode_t> keyCode(std::uint32_t macKeyCode) const;
    // What the key types in the current layout with no modifier held; absent for dead keys, keys
    // that type nothing and keys the keymap lacks.
    std::optional<std::string> unmodifiedCharacters(std::uint32_t macKeyCode) const;
    // From the core modifier mapping: which real modifier holds Super, Alt and Num Lock.
    ModifierMasks modifierMasks() const;

private:
    void release();

    xcb_connection_t* m_connection;
    xkb_context* m_context = nullptr;
    xkb_keymap* m_keymap = nullptr;
    xkb_state* m_state = nullptr;
    std::int32_t m_deviceID = -1;
    std::uint8_t m_firstEvent = 0;
    bool m_hasExtension = false;
};

} // namespace tavelin
