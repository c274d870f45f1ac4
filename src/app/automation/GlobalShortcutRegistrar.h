#pragma once

#include "app/automation/GlobalShortcutBinding.h"
#include "app/automation/HotKeyBackend.h"
#include "app/automation/KeyboardLayout.h"
#include "app/automation/ShortcutAction.h"
#include "app/automation/ShortcutConflict.h"
#include "platform/Uuid.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tavelin {

// Turns the list of shortcut bindings into system-wide hot keys and a press back into its action.
// Every apply() rebuilds all registrations under fresh identifiers, so a press queued under an old
// identifier finds nothing and is ignored. Enabled bindings that could not be registered get a
// user-facing text in registrationErrors(). Main thread only; onTrigger runs on the main thread,
// never while suspended, and never after the registrar is gone.
class GlobalShortcutRegistrar
{
public:
    using TriggerCallback = std::function<void(const ShortcutAction&)>;

    static constexpr const char* handlerFailureText = "Could not install macOS global shortcut handler.";

    // `layout` labels combinations and answers the reserved-letter test; null means none known.
    GlobalShortcutRegistrar(std::shared_ptr<HotKeyBackend> backend,
                            std::shared_ptr<const KeyboardLayout> layout,
                            TriggerCallback onTrigger);
    GlobalShortcutRegistrar(const GlobalShortcutRegistrar&) = delete;
    GlobalShortcutRegistrar& operator=(const GlobalShortcutRegistrar&) = delete;

    // Replaces every registration of the previous call. `availablePresetIDs` absent: preset
    // availability is not tested. Suspended: nothing registered, no errors, conflicts kept current.
    void apply(const std::vector<GlobalShortcutBinding>& bindings,
               const std::optional<std::set<Uuid>>& availablePresetIDs,
               bool suspended);
    // Nothing registered, no handler, no errors, no conflicts, not suspended; the identifier counter
    // keeps counting.
    void unregisterAll();

    const std::map<Uuid, std::string>& registrationErrors() const { return m_registrationErrors; }
    const std::set<Uuid>& registeredBindingIDs() const { return m_registeredBindingIDs; }
    const std::vector<ShortcutConflict>& conflicts() const { return m_conflicts; }
    bool isSuspended() const { return m_isSuspended; }

    // The identifier the next registration takes; never 0, wraps from 4294967295 to 1.
    std::uint32_t nextHotKeyID() const { return m_nextHotKeyID; }
    // For tests of the wrap-around only.
    void setNextHotKeyIDForTesting(std::uint32_t id) { m_nextHotKeyID = id == 0 ? 1 : id; }

private:
    std::uint32_t takeHotKeyID();
    void handlePress(std::uint32_t hotKeyID);

    std::shared_ptr<HotKeyBackend> m_backend;
    std::shared_ptr<const KeyboardLayout> m_layout;
    TriggerCallback m_onTrigger;
    std::map<std::uint32_t, ShortcutAction> m_actionByHotKeyID;
    std::uint32_t m_nextHotKeyID = 1;
    std::set<Uuid> m_registeredBindingIDs;
    std::map<Uuid, std::string> m_registrationErrors;
    std::vector<ShortcutConflict> m_conflicts;
    bool m_isSuspended = false;
    std::shared_ptr<int> m_lifeToken = std::make_shared<int>(0);
};

} // namespace tavelin
