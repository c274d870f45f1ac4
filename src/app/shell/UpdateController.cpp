/*
 * Sits between the settings pane and a software updater made on demand by a factory. Starting
 * checks the configuration, builds the updater and subscribes to its two states; each change is
 * copied into members and passed on to the registered observers. The updater calls back here
 * before it installs and before it relaunches, and the relaunch waits until the fans are confirmed
 * back on automatic. Callbacks that may outlive the controller hold a weak reference to its
 * liveness flag and do nothing once that has expired.
 */
#include "app/shell/UpdateController.h"

#include "app/shell/UpdatePolicy.h"
#include "platform/encoding/Base64.h"

namespace tavelin {

UpdateController::UpdateController(UpdaterFactory factory,
                                   MainQueue& queue,
                                   ReturnAllToAutomatic returnAllToAutomatic,
                                   std::function<void(std::string)> setLastError)
    : m_factory(std::move(factory))
    , m_queue(queue)
    , m_returnAllToAutomatic(std::move(returnAllToAutomatic))
    , m_setLastError(std::move(setLastError))
{
}

UpdateController::~UpdateController()
{
    m_observation.reset();
    m_automaticObservation.reset();
}

void UpdateController::start(const AppConfiguration& configuration)
{
    // A start that ended early left no updater behind, so it can run again; once one exists,
    // further calls stop here.
    if (m_updater || configuration.channel != AppConfiguration::Channel::production || !configuration.feedURL
        || !configuration.updatePublicKey)
        return;
    const auto key = Base64::decode(*configuration.updatePublicKey);
    if (!key || key->size() != 32)
        return;
    auto made = m_factory(configuration, *this);
    if (!made) {
        // A retry that fails for the same reason does not wake the observers again.
        if (m_unavailableReason != made.error()) {
            m_unavailableReason = std::move(made.error());
            changed();
        }
        return;
    }
    m_updater = std::move(*made);
    if (!m_updater)
        return;
    // The first value arrives during this call, so observers run while available() is still false;
    // the last changed() below tells them it became true.
    m_observation = m_updater->observeCanCheckForUpdates([this](bool canCheck) {
        m_canCheck = canCheck;
        changed();
    });
    m_automaticObservation = m_updater->observeAutomaticChecks([this](bool enabled) {
        m_automaticChecks = enabled;
        changed();
    });
    m_updater->startUpdater();
    m_available = true;
    changed();
}

void UpdateController::setAutomaticChecks(bool enabled)
{
    if (m_updater)
        m_updater->setAutomaticallyChecksForUpdates(enabled);
}

void UpdateController::checkForUpdates()
{
    if (m_updater && m_canCheck)
        m_updater->checkForUpdates();
}

std::string_view UpdateController::note() const
{
    // A reason kept from an earlier failed start is ignored once updating is available.
    if (!m_available && m_unavailableReason)
        return *m_unavailableReason;
    return m_available ? "Update archives and the feed must carry valid signatures. Installing an update returns fans "
                         "to Automatic first."
                       : "Signed updates are configured in production builds after the signing keys and HTTPS feed "
                         "are ready.";
}

Expected<void, UpdateRefusal> UpdateController::mayInstall(const UpdateItem& item)
{
    if (UpdatePolicy::permits(item.displayVersion, item.downloadURL))
        return {};
    return makeUnexpected(UpdateRefusal {std::string(refusalDomain), 1,
                                         "The update " + item.displayVersion
                                             + " was refused: its download address is not a plain HTTPS address."});
}

bool UpdateController::postponeRelaunch(std::function<void()> relaunch)
{
    m_queue.post([this, alive = std::weak_ptr<bool>(m_alive), relaunch = std::move(relaunch)]() mutable {
        // Checked here and again in the callback, because the controller may go away during either
        // wait. Without confirmation the relaunch is dropped, not queued.
        if (alive.expired())
            return;
        m_returnAllToAutomatic([this, alive, relaunch = std::move(relaunch)](bool confirmed) {
            if (alive.expired())
                return;
            if (confirmed)
                relaunch();
            else
                m_setLastError(std::string(relaunchHeldMessage));
        });
    });
    return true;
}

UpdaterSubscription UpdateController::observe(std::function<void()> onChange)
{
    const std::uint64_t id = m_nextObserver++;
    m_observers.emplace(id, std::move(onChange));
    return UpdaterSubscription([this, id, alive = std::weak_ptr<bool>(m_alive)] {
        if (!alive.expired())
            m_observers.erase(id);
    });
}

void UpdateController::changed()
{
    // An observer may end its own or another's subscription while it runs.
    const auto observers = m_observers;
    for (const auto& [id, observer] : observers) {
        // Someone removed during this round is skipped, and someone added during it first hears of
        // the next change.
        if (m_observers.contains(id) && observer)
            observer();
    }
}

} // namespace tavelin
