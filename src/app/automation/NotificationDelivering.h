#pragma once

#include <functional>
#include <optional>
#include <string>

#include "app/automation/TriggeredAlert.h"

namespace tavelin {

enum class NotificationPermissionStatus
{
    unknown,
    authorized,
    denied,
};

// Posts alert notifications. Live: the desktop layer's notification deliverer; tests: a recording
// fake. Main queue only. No failure reaches the caller: with permission unknown an alert waits (at
// most 10) while permission is asked once, with denied it is dropped.
class NotificationDelivering
{
public:
    virtual ~NotificationDelivering() = default;
    virtual NotificationPermissionStatus permissionStatus() const = 0;
    virtual std::optional<std::string> lastDeliveryError() const = 0;
    // Called on the main queue whenever the status or the last error changes.
    virtual void setOnStatusChange(std::function<void()> callback) = 0;
    virtual void deliver(const TriggeredAlert& alert) = 0;
};

} // namespace tavelin
