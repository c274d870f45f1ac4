#pragma once

#include "app/automation/TriggeredAlert.h"

#include <functional>
#include <optional>
#include <string>

namespace tavelin {

// The user's answer to the question whether alerts may be shown: unknown until the first answer
// of the run, then authorized or denied for the rest of the run.
enum class NotificationPermissionStatus
{
    unknown,
    authorized,
    denied,
};

// Where the controller hands the alerts of each tick. Live: LiveNotificationDeliverer over the
// desktop's notification server; tests: FakeNotificationDeliverer. Main thread only; the status
// callback runs on the main thread after permissionStatus or lastDeliveryError may have changed.
class NotificationDelivering
{
public:
    using StatusCallback = std::function<void()>;

    virtual ~NotificationDelivering() = default;

    virtual NotificationPermissionStatus permissionStatus() const = 0;
    // The last error the notification service reported, kept until a later error replaces it.
    virtual std::optional<std::string> lastDeliveryError() const = 0;
    virtual void setOnStatusChange(StatusCallback callback) = 0;

    // Asks for permission to show alerts with sound, at most once per run.
    virtual void requestAuthorizationIfNeeded() = 0;
    // Shows the alert now, after the permission answer, or not at all.
    virtual void deliver(const TriggeredAlert& alert) = 0;
};

} // namespace tavelin
