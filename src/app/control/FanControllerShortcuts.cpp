// Global shortcuts: keeping the hot keys in step with the bindings and presets, and performing an
// action when one fires.
#include "app/automation/GlobalShortcutRegistrar.h"
#include "app/control/ApplicationShell.h"
#include "app/control/FanController.h"

namespace tavelin {

namespace {

constexpr const char* helperRequiredText = "Fan control requires the privileged helper to be connected.";

} // namespace

// Conflicts depend on the bindings and the keyboard layout alone, so they are published even when
// no registrar exists. Registration errors come from the registrar and are read back after apply()
// has run.
void FanController::syncGlobalShortcuts()
{
    const auto& bindings = m_settings.globalShortcuts.peek();
    m_shortcuts.conflicts.set(GlobalShortcutBinding::detectConflicts(bindings, keyboardLayout()));
    const std::set<Uuid> available = availablePresetIDs();
    if (!m_shortcuts.registrar) {
        m_shortcuts.registrationErrors.set({});
        return;
    }
    m_shortcuts.registrar->apply(bindings, available, m_shortcuts.suspended);
    m_shortcuts.registrationErrors.set(m_shortcuts.registrar->registrationErrors());
}

void FanController::setShortcutsSuspended(bool suspended)
{
    m_shortcuts.suspended = suspended;
    syncGlobalShortcuts();
}

void FanController::unregisterGlobalShortcuts()
{
    // Left at true, the flag would make the next syncGlobalShortcuts() apply the bindings as
    // suspended.
    m_shortcuts.suspended = false;
    if (m_shortcuts.registrar)
        m_shortcuts.registrar->unregisterAll();
    m_shortcuts.registrationErrors.set({});
    m_shortcuts.conflicts.set({});
}

const KeyboardLayout& FanController::keyboardLayout() const
{
    // Static because a reference to it is returned and must outlive the call.
    static const NoKeyboardLayout none;
    if (m_keyboardLayout)
        return *m_keyboardLayout;
    return none;
}

void FanController::triggerShortcutAction(const ShortcutAction& requested)
{
    const ShortcutAction action = requested.canonicalized();
    if (const auto* applyPreset = std::get_if<ShortcutAction::ApplyPreset>(&action.value)) {
        // A binding can outlast its preset; the key press is then ignored without an error.
        const auto preset = findPreset(applyPreset->presetID);
        if (!preset)
            return;
        if (canApply(*preset))
            apply(*preset, true);
        else
            reportShortcutRefusal(*preset);
    } else if (std::holds_alternative<ShortcutAction::OpenWindow>(action.value)) {
        // The callback takes precedence over the shell; with neither set, the action does nothing.
        if (m_onRequestOpenMainWindow)
            m_onRequestOpenMainWindow();
        else if (m_shell)
            m_shell->bringMainWindowToFront();
    } else if (std::holds_alternative<ShortcutAction::Automatic>(action.value)) {
        // Unlike presets and full blast, automatic is applied without asking canApply(), so this
        // path never reports a refusal.
        apply(Preset::automatic(), true);
    } else if (std::holds_alternative<ShortcutAction::FullBlast>(action.value)) {
        if (canApply(Preset::fullBlast()))
            apply(Preset::fullBlast(), true);
        else
            reportShortcutRefusal(Preset::fullBlast());
    }
}

void FanController::reportShortcutRefusal(const Preset& preset)
{
    if (preset.kind == Preset::Kind::automatic)
        return;
    // The more specific reason wins: an explanation of missing control support hides the helper
    // message.
    if (auto explanation = m_display.controlSupport.peek().explanation()) {
        setLastError(std::move(*explanation));
        return;
    }
    // With a connected helper the text about connecting it would be false, so the last error stays
    // as it was.
    if (std::holds_alternative<HelperStateConnected>(m_helper.state.peek()))
        return;
    setLastError(std::string(helperRequiredText));
}

} // namespace tavelin
