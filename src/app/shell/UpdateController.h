#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/model/AppConfiguration.h"
#include "app/shell/SoftwareUpdater.h"
#include "platform/runtime/MainQueue.h"

namespace tavelin {

// The application's front end to software updates: switches updating on only in a production
// build with an https feed and a 32-byte Base64 public key, mirrors the updater's two states for
// the settings pane, refuses updates that are not plain https, and holds the relaunch until every
// fan is confirmed back on automatic control. One per run, made by the composition root; main
// queue only.
class UpdateController final : public SoftwareUpdaterDelegate
{
public:
    // Hands every fan back to automatic; the callback gets true once that is confirmed.
    using ReturnAllToAutomatic = std::function<void(std::function<void(bool confirmed)>)>;
    // Makes the updater once the build asks for updates; none leaves updating off quietly, an error
    // leaves it off and is the pane's note (why this installation cannot update itself).
    using UpdaterFactory = std::function<Expected<std::unique_ptr<SoftwareUpdater>, std::string>(
        const AppConfiguration&, SoftwareUpdaterDelegate&)>;

    static constexpr std::string_view relaunchHeldMessage =
        "The update is paused because Automatic control could not be confirmed. Retry Automatic before "
        "restarting Tavelin.";
    static constexpr std::string_view refusalDomain = "Tavelin.Updates";

    // `setLastError` shows a text as the controller's error (the main window presents it).
    UpdateController(UpdaterFactory factory,
                     MainQueue& queue,
                     ReturnAllToAutomatic returnAllToAutomatic,
                     std::function<void(std::string)> setLastError);
    ~UpdateController() override;

    // Does nothing unless every condition holds; a start that returned early may be retried, a
    // successful one is not repeated.
    void start(const AppConfiguration& configuration);

    bool canCheck() const { return m_canCheck; }
    bool available() const { return m_available; }
    bool automaticChecks() const { return m_automaticChecks; }
    void setAutomaticChecks(bool enabled);
    void checkForUpdates();
    // Runs `onChange` after any of the three values changed, until the subscription ends. Each
    // pane that shows the controller keeps its own (two settings views may show it at once).
    [[nodiscard]] UpdaterSubscription observe(std::function<void()> onChange);

    // The pane's note under the two controls: why updating is off when the factory said why.
    std::string_view note() const;

    [[nodiscard]] Expected<void, UpdateRefusal> mayInstall(const UpdateItem& item) override;
    bool postponeRelaunch(std::function<void()> relaunch) override;

private:
    void changed();

    UpdaterFactory m_factory;
    MainQueue& m_queue;
    ReturnAllToAutomatic m_returnAllToAutomatic;
    std::function<void(std::string)> m_setLastError;
    std::map<std::uint64_t, std::function<void()>> m_observers;
    std::uint64_t m_nextObserver = 1;
    bool m_canCheck = false;
    bool m_available = false;
    bool m_automaticChecks = false;
    std::optional<std::string> m_unavailableReason;
    std::unique_ptr<SoftwareUpdater> m_updater;
    UpdaterSubscription m_observation;
    UpdaterSubscription m_automaticObservation;
    // Held relaunch work refers to this object; it ends with it.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace tavelin
