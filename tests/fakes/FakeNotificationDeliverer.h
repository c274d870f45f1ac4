#pragma once

#include "app/automation/NotificationDelivering.h"
#include "app/automation/UserNotificationCenter.h"

#include <vector>

namespace tavelin {

// A deliverer that records what the controller hands it; the test sets the status it reports and
// calls reportStatusChange() as the live one would after an answer.
class FakeNotificationDeliverer final : public NotificationDelivering
{
public:
    NotificationPermissionStatus permissionStatus() const override { return status; }
    std::optional<std::string> lastDeliveryError() const override { return lastError; }
    void setOnStatusChange(StatusCallback callback) override { onStatusChange = std::move(callback); }
    void requestAuthorizationIfNeeded() override { ++authorizationRequests; }
    void deliver(const TriggeredAlert& alert) override { delivered.push_back(alert); }

    void reportStatusChange()
    {
        if (onStatusChange)
            onStatusChange();
    }

    NotificationPermissionStatus status = NotificationPermissionStatus::unknown;
    std::optional<std::string> lastError;
    StatusCallback onStatusChange;
    int authorizationRequests = 0;
    std::vector<TriggeredAlert> delivered;
};

// A notification center whose answers the test gives: authorization requests and added
// notifications wait until answerAuthorization() / answerAdd() (or are answered at once when
// autoAnswer is set), calling back on the caller's thread like a center that answers inline.
class FakeUserNotificationCenter final : public UserNotificationCenter
{
public:
    void requestAuthorization(AuthorizationCompletion completion) override
    {
        ++authorizationRequests;
        pendingAuthorization.push_back(std::move(completion));
    }
    void add(const NotificationRequest& request, AddCompletion completion) override
    {
        added.push_back(request);
        if (addError)
            completion(addError);
        else
            completion(std::nullopt);
    }

    // Answers the oldest waiting authorization request.
    void answerAuthorization(bool granted, std::optional<std::string> error = std::nullopt)
    {
        auto completion = std::move(pendingAuthorization.front());
        pendingAuthorization.erase(pendingAuthorization.begin());
        completion(granted, std::move(error));
    }

    int authorizationRequests = 0;
    std::vector<AuthorizationCompletion> pendingAuthorization;
    std::vector<NotificationRequest> added;
    std::optional<std::string> addError; // every add() fails with this text while set
};

} // namespace tavelin
