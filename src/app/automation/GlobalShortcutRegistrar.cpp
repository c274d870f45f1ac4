/*
 * Registers enabled shortcut bindings with the hot-key backend and routes each press back to its
 * action. apply() drops the old registrations, recomputes conflicts, installs the press handler
 * and then tests the bindings in list order, recording either a registration or an error text for
 * each enabled one. The map from hot-key identifier to action links the two halves: apply() fills
 * it and handlePress() looks presses up in it. When nothing ends up registered, the backend is
 * told to drop the handler too.
 */
#include "app/automation/GlobalShortcutRegistrar.h"

#include <limits>

namespace tavelin {

namespace {

// The fallback is static, so the returned reference stays valid after the call.
const KeyboardLayout& layoutOrNone(const std::shared_ptr<const KeyboardLayout>& layout)
{
    static const NoKeyboardLayout none;
    return layout ? *layout : none;
}

} // namespace

GlobalShortcutRegistrar::GlobalShortcutRegistrar(std::shared_ptr<HotKeyBackend> backend,
                                                 std::shared_ptr<const KeyboardLayout> layout,
                                                 TriggerCallback onTrigger)
    : m_backend(std::move(backend))
    , m_layout(std::move(layout))
    , m_onTrigger(std::move(onTrigger))
{
}

// After 4294967295 comes 1, so 0 is never handed out.
std::uint32_t GlobalShortcutRegistrar::takeHotKeyID()
{
    const auto id = m_nextHotKeyID;
    m_nextHotKeyID = id == std::numeric_limits<std::uint32_t>::max() ? 1 : id + 1;
    return id;
}

void GlobalShortcutRegistrar::apply(const std::vector<GlobalShortcutBinding>& bindings,
                                    const std::optional<std::set<Uuid>>& availablePresetIDs,
                                    bool suspended)
{
    const auto& layout = layoutOrNone(m_layout);
    m_isSuspended = suspended;
    // The map holds the only record of the identifiers in use, so they are unregistered before it
    // is cleared.
    for (const auto& [id, action] : m_actionByHotKeyID)
        m_backend->unregisterHotKey(id);
    m_actionByHotKeyID.clear();
    m_registeredBindingIDs.clear();
    m_registrationErrors.clear();
    // Computed ahead of the early returns, so conflicts stay current while suspended.
    m_conflicts = GlobalShortcutBinding::detectConflicts(bindings, layout);

    if (suspended) {
        m_backend->unregisterAll();
        return;
    }

    // These pointers refer into `bindings` and are used only during this call.
    std::vector<const GlobalShortcutBinding*> enabled;
    for (const auto& binding : bindings)
        if (binding.enabled)
            enabled.push_back(&binding);
    if (enabled.empty()) {
        m_backend->unregisterAll();
        return;
    }

    // The handler holds a bare `this`; the weak token lets a press that arrives after the
    // registrar's destruction return before touching it.
    std::weak_ptr<int> alive = m_lifeToken;
    const bool installed = m_backend->installHandler([this, alive](std::uint32_t hotKeyID) {
        if (alive.expired())
            return;
        handlePress(hotKeyID);
    });
    if (!installed) {
        m_backend->unregisterAll();
        // Without a handler no press could arrive, so every enabled binding gets this text, even
        // one that would have failed a later test.
        for (const auto* binding : enabled)
            m_registrationErrors[binding->id] = handlerFailureText;
        return;
    }

    std::set<GlobalShortcutBinding::KeyCombo> taken;
    for (const auto* binding : enabled) {
        const auto action = binding->action.canonicalized();
        if (auto reason = GlobalShortcutBinding::reservedSystemReason(binding->keyCode, binding->modifiers,
                                                                      std::nullopt, layout)) {
            m_registrationErrors[binding->id] = *reason + " — choose another combination.";
            continue;
        }
        if (!binding->hasValidStructure()) {
            m_registrationErrors[binding->id] = "Shortcut must include ⌘, ⌥, or ⌃ with a non-modifier key.";
            continue;
        }
        // Tested before the combination is claimed, so a binding with a missing preset does not
        // block a later one on the same keys. detectConflicts() knows nothing of presets and still
        // lists that pair.
        if (const auto* preset = std::get_if<ShortcutAction::ApplyPreset>(&action.value)) {
            if (availablePresetIDs && !availablePresetIDs->count(preset->presetID)) {
                m_registrationErrors[binding->id] = "Preset is unavailable on this Mac.";
                continue;
            }
        }
        // A combination is taken once an earlier binding got this far, registered or not.
        if (!taken.insert(binding->combo()).second) {
            m_registrationErrors[binding->id] =
                "Duplicate shortcut — another Tavelin action already uses "
                + GlobalShortcutBinding::displayString(binding->keyCode, binding->modifiers, layout) + ".";
            continue;
        }
        // A refused registration uses up its identifier as well; the next binding takes a new one.
        const auto id = takeHotKeyID();
        if (m_backend->registerHotKey(id, binding->keyCode, binding->modifiers)) {
            m_actionByHotKeyID.emplace(id, action);
            m_registeredBindingIDs.insert(binding->id);
        } else {
            m_registrationErrors[binding->id] =
                "Could not register "
                + GlobalShortcutBinding::displayString(binding->keyCode, binding->modifiers, layout)
                + " (in use by macOS or another app).";
        }
    }
    if (m_actionByHotKeyID.empty())
        m_backend->unregisterAll();
}

void GlobalShortcutRegistrar::unregisterAll()
{
    m_backend->unregisterAll();
    m_actionByHotKeyID.clear();
    m_registeredBindingIDs.clear();
    m_registrationErrors.clear();
    m_conflicts.clear();
    m_isSuspended = false;
}

// Both checks are needed because presses arrive as queued tasks: by the time one runs, shortcuts
// may have been suspended or registered anew under other identifiers.
void GlobalShortcutRegistrar::handlePress(std::uint32_t hotKeyID)
{
    if (m_isSuspended)
        return;
    const auto found = m_actionByHotKeyID.find(hotKeyID);
    if (found == m_actionByHotKeyID.end())
        return;
    // A copy: the trigger may re-apply the shortcuts and so clear the map under us.
    const auto action = found->second;
    if (m_onTrigger)
        m_onTrigger(action);
}

} // namespace tavelin
