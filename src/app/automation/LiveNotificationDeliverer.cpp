/*
 * Turns alerts into notification requests, gated by a permission status that starts as unknown.
 * The first delivery or an explicit request starts the authorization; its answer is posted to the
 * main queue, where handleAuthorization settles the status and then posts or drops the waiting
 * alerts. From then on deliver either posts at once or returns. Errors from both calls to the
 * center land in the same last-error field, and the status callback announces them.
 */
#include "app/automation/LiveNotificationDeliverer.h"

namespace tavelin {

LiveNotificationDeliverer::LiveNotificationDeliverer(std::shared_ptr<UserNotificationCenter> center,
                                                     MainQueue& mainQueue,
                                                     bool isAppBundle)
    : m_center(std::move(center))
    , m_mainQueue(mainQueue)
    , m_isAppBundle(isAppBundle)
{
}

std::string LiveNotificationDeliverer::notificationIdentifier(const TriggeredAlert& alert)
{
    return "tavelin.alert." + alert.id.string();
}

void LiveNotificationDeliverer::deliver(const TriggeredAlert& alert)
{
    if (!m_isAppBundle)
        return;
    switch (m_permissionStatus) {
    case NotificationPermissionStatus::authorized:
        post(alert);
        return;
    case NotificationPermissionStatus::denied:
        return;
    case NotificationPermissionStatus::unknown:
        // When ten alerts are waiting the newcomer is dropped, so the queue keeps the oldest ones.
        if (m_pendingAlerts.size() < maxPendingAlerts)
            m_pendingAlerts.push_back(alert);
        requestAuthorizationIfNeeded();
        return;
    }
}

void LiveNotificationDeliverer::requestAuthorizationIfNeeded()
{
    if (!m_isAppBundle || m_permissionStatus != NotificationPermissionStatus::unknown || m_authorizationInFlight)
        return;
    // Until the answer is handled the status stays unknown, so this flag is what stops a second
    // alert from asking again.
    m_authorizationInFlight = true;
    std::weak_ptr<int> alive = m_lifeToken;
    // The queue's address is copied out so that a completion running after destruction reads no
    // member through `this`. The queue itself must outlive the completions.
    MainQueue* mainQueue = &m_mainQueue;
    m_center->requestAuthorization([this, alive, mainQueue](bool granted, std::optional<std::string> error) {
        // The center may answer on any thread and after the deliverer is gone: hop to the main
        // queue first and look at the life token only there.
        mainQueue->post([this, alive, granted, error = std::move(error)] {
            if (alive.expired())
                return;
            handleAuthorization(granted, error);
        });
    });
}

void LiveNotificationDeliverer::handleAuthorization(bool granted, const std::optional<std::string>& error)
{
    m_authorizationInFlight = false;
    // An error counts as a denial whatever `granted` says. The status is no longer unknown
    // afterwards, so later alerts are discarded and no new request is made.
    if (error) {
        m_lastDeliveryError = *error;
        m_permissionStatus = NotificationPermissionStatus::denied;
        m_pendingAlerts.clear();
        notifyStatusChange();
        return;
    }
    m_permissionStatus = granted ? NotificationPermissionStatus::authorized : NotificationPermissionStatus::denied;
    notifyStatusChange();
    // Taken after the callback: the queue is only ever posted once, whatever the callback does.
    auto pending = std::move(m_pendingAlerts);
    m_pendingAlerts.clear();
    if (!granted)
        return;
    for (const auto& alert : pending)
        post(alert);
}

void LiveNotificationDeliverer::post(const TriggeredAlert& alert)
{
    NotificationRequest request;
    request.identifier = notificationIdentifier(alert);
    request.title = alert.title;
    request.body = alert.body;
    request.playsDefaultSound = alert.playSound;
    std::weak_ptr<int> alive = m_lifeToken;
    MainQueue* mainQueue = &m_mainQueue;
    m_center->add(request, [this, alive, mainQueue](std::optional<std::string> error) {
        // Success leaves an earlier error in place. A failure is recorded but does not touch the
        // permission status, so the next alert is still tried.
        if (!error)
            return;
        mainQueue->post([this, alive, error = std::move(*error)] {
            if (alive.expired())
                return;
            m_lastDeliveryError = error;
            notifyStatusChange();
        });
    });
}

void LiveNotificationDeliverer::notifyStatusChange()
{
    if (m_onStatusChange)
        m_onStatusChange();
}

} // namespace tavelin
