#pragma once

#include <functional>
#include <optional>
#include <string>

namespace tavelin {

// One local notification as the desktop shows it. `identifier` names it ("tavelin.alert.<UUID>").
struct NotificationRequest
{
    std::string identifier;
    std::string title;
    std::string body;
    bool playsDefaultSound = false;
    bool operator==(const NotificationRequest&) const = default;
};

// The desktop's notification service, below LiveNotificationDeliverer. Live:
// DBusNotificationCenter (org.freedesktop.Notifications on the session bus); tests:
// FakeUserNotificationCenter. Completions may run on any thread, at most once each, possibly
// after the caller has returned; an error is its human-readable description.
class UserNotificationCenter
{
public:
    using AuthorizationCompletion = std::function<void(bool granted, std::optional<std::string> error)>;
    using AddCompletion = std::function<void(std::optional<std::string> error)>;

    virtual ~UserNotificationCenter() = default;

    // Asks whether notifications with alerts and sounds can be shown.
    virtual void requestAuthorization(AuthorizationCompletion completion) = 0;
    // Shows the notification at once.
    virtual void add(const NotificationRequest& request, AddCompletion completion) = 0;
};

} // namespace tavelin
