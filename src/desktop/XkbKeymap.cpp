/*
 * Loads the core keyboard's keymap and state through xkbcommon and translates Mac key codes with
 * them. The constructor sets up the extension, finds the device and calls reload(); afterwards
 * handleEvent() either reloads after a map change or feeds a state change into the existing state.
 * Lookups go from Mac key code to XKB key name to X keycode, and from there to a symbol. When
 * setup fails the pointers stay null and the lookups answer with nothing.
 */
#include "desktop/XkbKeymap.h"

#include "desktop/MacKeyPositions.h"

#include <cstdlib>
#include <string>
#include "desktop/XcbXkb.h"
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

namespace tavelin {

namespace {

// Every XKB event starts with these fields.
struct XkbAnyEvent
{
    std::uint8_t response_type;
    std::uint8_t xkbType;
    std::uint16_t sequence;
    xcb_timestamp_t time;
    std::uint8_t deviceID;
};

} // namespace

XkbKeymap::XkbKeymap(xcb_connection_t* connection)
    : m_connection(connection)
{
    if (!m_connection)
        return;
    // Besides enabling the extension, this stores its event code in m_firstEvent, which
    // handleEvent() needs to recognise XKB events.
    m_hasExtension = xkb_x11_setup_xkb_extension(m_connection, XKB_X11_MIN_MAJOR_XKB_VERSION,
                                                 XKB_X11_MIN_MINOR_XKB_VERSION, XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS,
                                                 nullptr, nullptr, &m_firstEvent, nullptr)
                     == 1;
    if (!m_hasExtension)
        return;
    m_deviceID = xkb_x11_get_core_keyboard_device_id(m_connection);
    m_context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    reload();
}

XkbKeymap::~XkbKeymap()
{
    release();
    if (m_context)
        xkb_context_unref(m_context);
}

void XkbKeymap::release()
{
    if (m_state)
        xkb_state_unref(m_state);
    if (m_keymap)
        xkb_keymap_unref(m_keymap);
    m_state = nullptr;
    m_keymap = nullptr;
}

bool XkbKeymap::reload()
{
    if (!m_context || m_deviceID < 0)
        return false;
    xkb_keymap* keymap = xkb_x11_keymap_new_from_device(m_context, m_connection, m_deviceID, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!keymap)
        return false; // keep answering from the previous keymap
    // The new keymap and state are both complete before release() drops the old ones, so a failure
    // at either step leaves the old pair in use. m_keymap and m_state are therefore either both
    // set or both null.
    xkb_state* state = xkb_x11_state_new_from_device(keymap, m_connection, m_deviceID);
    if (!state) {
        xkb_keymap_unref(keymap);
        return false;
    }
    release();
    m_keymap = keymap;
    m_state = state;
    return true;
}

void XkbKeymap::selectEvents()
{
    if (!m_hasExtension)
        return;
    const std::uint16_t events = XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY
                                 | XCB_XKB_EVENT_TYPE_STATE_NOTIFY;
    const std::uint16_t mapParts = XCB_XKB_MAP_PART_KEY_TYPES | XCB_XKB_MAP_PART_KEY_SYMS
                                   | XCB_XKB_MAP_PART_MODIFIER_MAP | XCB_XKB_MAP_PART_EXPLICIT_COMPONENTS
                                   | XCB_XKB_MAP_PART_KEY_ACTIONS | XCB_XKB_MAP_PART_VIRTUAL_MODS
                                   | XCB_XKB_MAP_PART_VIRTUAL_MOD_MAP;
    // Only group changes matter for what a key types unmodified.
    const std::uint16_t stateParts = XCB_XKB_STATE_PART_GROUP_BASE | XCB_XKB_STATE_PART_GROUP_LATCH
                                     | XCB_XKB_STATE_PART_GROUP_LOCK;
    // New-keyboard and state events take their filters from this structure, while map events take
    // theirs from the two mapParts arguments. The two zeros are the clear and select-all masks; an
    // event type named in either would not use its details here.
    xcb_xkb_select_events_details_t details {};
    details.affectNewKeyboard = XCB_XKB_NKN_DETAIL_KEYCODES;
    details.newKeyboardDetails = XCB_XKB_NKN_DETAIL_KEYCODES;
    details.affectState = stateParts;
    details.stateDetails = stateParts;
    xcb_xkb_select_events_aux(m_connection, static_cast<xcb_xkb_device_spec_t>(m_deviceID), events, 0, 0, mapParts,
                              mapParts, &details);
    xcb_flush(m_connection);
}

bool XkbKeymap::handleEvent(const xcb_generic_event_t* event)
{
    // The top bit only marks an event sent by another client, so it is masked off: with an event
    // code of 85, both 0x55 and 0xD5 match. XKB events share this one code and differ in xkbType.
    if (!m_hasExtension || (event->response_type & 0x7f) != m_firstEvent)
        return false;
    const auto* any = reinterpret_cast<const XkbAnyEvent*>(event);
    if (static_cast<std::int32_t>(any->deviceID) != m_deviceID)
        return false;
    switch (any->xkbType) {
    case XCB_XKB_NEW_KEYBOARD_NOTIFY:
    case XCB_XKB_MAP_NOTIFY:
        // If the reload fails, the old keymap stays and no change is reported.
        return reload();
    case XCB_XKB_STATE_NOTIFY: {
        if (!m_state)
            return false;
        const auto* state = reinterpret_cast<const xcb_xkb_state_notify_event_t*>(event);
        // The effective layout is compared before and after the update, so an event that leaves it
        // alone is not reported. If the locked group goes from 0 to 1 with base and latched at 0,
        // the result is true; the same event again gives false.
        const auto before = xkb_state_serialize_layout(m_state, XKB_STATE_LAYOUT_EFFECTIVE);
        xkb_state_update_mask(m_state, state->baseMods, state->latchedMods, state->lockedMods,
                              static_cast<xkb_layout_index_t>(state->baseGroup),
                              static_cast<xkb_layout_index_t>(state->latchedGroup),
                              static_cast<xkb_layout_index_t>(state->lockedGroup));
        return xkb_state_serialize_layout(m_state, XKB_STATE_LAYOUT_EFFECTIVE) != before;
    }
    default:
        return false;
    }
}

std::optional<xcb_keycode_t> XkbKeymap::keyCode(std::uint32_t macKeyCode) const
{
    if (!m_keymap)
        return std::nullopt;
    const auto name = xkbKeyNameForMacKeyCode(macKeyCode);
    if (!name)
        return std::nullopt;
    // The lookup needs a zero-terminated name, which the temporary string provides until the call
    // returns.
    const xkb_keycode_t code = xkb_keymap_key_by_name(m_keymap, std::string(*name).c_str());
    // Core protocol keycodes are one byte wide, while xkbcommon's are wider; without this bound
    // the cast would turn 300 into 44, a different key.
    if (code == XKB_KEYCODE_INVALID || code > 255)
        return std::nullopt;
    return static_cast<xcb_keycode_t>(code);
}

std::optional<std::string> XkbKeymap::unmodifiedCharacters(std::uint32_t macKeyCode) const
{
    const auto code = keyCode(macKeyCode);
    if (!code || !m_state)
        return std::nullopt;
    // The layout is asked for per key, because a key may define fewer layouts than the active
    // group number suggests.
    const xkb_layout_index_t layout = xkb_state_key_get_layout(m_state, *code);
    if (layout == XKB_LAYOUT_INVALID)
        return std::nullopt;
    const xkb_keysym_t* symbols = nullptr;
    // Level 0 is the one reached with no modifier held. A key with no symbol there, or with
    // several, gives no answer.
    const int count = xkb_keymap_key_get_syms_by_level(m_keymap, *code, layout, 0, &symbols);
    if (count != 1)
        return std::nullopt;
    char text[16] {};
    // The size includes the terminating zero, so "é" gives 3. A buffer that is too small gives -1,
    // which the test below also rejects.
    const int size = xkb_keysym_to_utf8(symbols[0], text, sizeof text);
    if (size <= 1) // 0: no character (dead keys among them); 1: only the terminating zero
        return std::nullopt;
    return std::string(text);
}

XkbKeymap::ModifierMasks XkbKeymap::modifierMasks() const
{
    // Starts from the conventional defaults; a failed request, or a modifier that is not found,
    // leaves its default in place.
    ModifierMasks masks;
    if (!m_keymap)
        return masks;
    auto cookie = xcb_get_modifier_mapping(m_connection);
    // Waits for the server's reply, so events that arrive meanwhile stay in xcb's queue until
    // something dispatches them.
    xcb_get_modifier_mapping_reply_t* reply = xcb_get_modifier_mapping_reply(m_connection, cookie, nullptr);
    if (!reply)
        return masks;
    const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(reply);
    const int perModifier = reply->keycodes_per_modifier;
    bool foundSuper = false, foundAlt = false, foundNumLock = false;
    // Real modifiers 3…7 are Mod1…Mod5; Shift, Lock and Control never move.
    for (int modifier = 3; modifier < 8; ++modifier) {
        // Modifier 3 gives 8 (Mod1) and modifier 6 gives 64 (Mod4), the core protocol's mask bits.
        const auto mask = static_cast<std::uint16_t>(1u << modifier);
        for (int i = 0; i < perModifier; ++i) {
            // The reply is a flat table with perModifier slots for each modifier: with 4 slots,
            // Mod4 occupies entries 24 to 27. A zero marks an unused slot.
            const xcb_keycode_t code = codes[modifier * perModifier + i];
            if (code == 0)
                continue;
            const xkb_keysym_t* symbols = nullptr;
            // Reads the first layout's base level, so the result does not depend on the layout in
            // use.
            const int count = xkb_keymap_key_get_syms_by_level(m_keymap, code, 0, 0, &symbols);
            for (int s = 0; s < count; ++s) {
                const auto sym = symbols[s];
                // The first match wins: if Super sits on both Mod3 and Mod4, Mod3 is used.
                if ((sym == XKB_KEY_Super_L || sym == XKB_KEY_Super_R) && !foundSuper) {
                    masks.command = mask;
                    foundSuper = true;
                } else if ((sym == XKB_KEY_Alt_L || sym == XKB_KEY_Alt_R || sym == XKB_KEY_Meta_L) && !foundAlt) {
                    masks.option = mask;
                    foundAlt = true;
                } else if (sym == XKB_KEY_Num_Lock && !foundNumLock) {
                    masks.numLock = mask;
                    foundNumLock = true;
                }
            }
        }
    }
    std::free(reply);
    return masks;
}

} // namespace tavelin
