#pragma once

#include "app/automation/NotificationDelivering.h"
#include "app/automation/UserNotificationCenter.h"
#include "platform/runtime/MainQueue.h"

#include <deque>
#include <memory>

namespace tavelin {

// Alerts as desktop notifications. Asks for permission only when first needed and never again in
// the run; alerts that arrive before the answer wait in a queue of at most 10 (later ones are
// dropped) and are posted oldest first once permission is granted, discarded otherwise. A build
// that does not run from the installed application layout (isAppBundle false) neither asks nor
// delivers. Main thread only: the center's completions hop to `mainQueue` and do nothing once the
// deliverer is gone.
class LiveNotificationDeliverer final : public NotificationDelivering
{
public:
    static constexpr std::size_t maxPendingAlerts = 10;

    LiveNotificationDeliverer(std::shared_ptr<UserNotificationCenter> center, MainQueue& mainQueue, bool isAppBundle);

    NotificationPermissionStatus permissionStatus() const override { return m_permissionStatus; }
    std::optional<std::string> lastDeliveryError() const override { return m_lastDeliveryError; }
    void setOnStatusChange(StatusCallback callback) override { m_onStatusChange = std::move(callback); }

    void requestAuthorizationIfNeeded() override;
    void deliver(const TriggeredAlert& alert) override;

    // "tavelin.alert." followed by the alert's UUID in upper case: every alert its own notification.
    static std::string notificationIdentifier(const TriggeredAlert& alert);

private:
    void post(const TriggeredAlert& alert);
    void handleAuthorization(bool granted, const std::optional<std::string>& error);
    void notifyStatusChange();

    std::shared_ptr<UserNotificationCenter> m_center;
    MainQueue& m_mainQueue;
    bool m_isAppBundle;
    NotificationPermissionStatus m_permissionStatus = NotificationPermissionStatus::unknown;
    std::optional<std::string> m_lastDeliveryError;
    StatusCallback m_onStatusChange;
    bool m_authorizationInFlight = false;
    std::deque<TriggeredAlert> m_pendingAlerts;
    std::shared_ptr<int> m_lifeToken = std::make_shared<int>(0);
};

} // namespace tavelin
