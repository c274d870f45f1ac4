/*
 * Exercises the deliverer that posts triggered alerts through a fake notification centre. The
 * first alert or an explicit request asks the user for permission, and alerts that arrive before
 * the answer are held. The answer is handled on the main queue, so tests call
 * answerAuthorization() and then run the queue before checking what was posted. A grant releases
 * the held alerts, while a refusal or an error discards them. A process that is not an app bundle
 * does neither.
 */
#include "app/automation/LiveNotificationDeliverer.h"

#include <gtest/gtest.h>

#include "fakes/FakeNotificationDeliverer.h"
#include "fakes/ManualMainQueue.h"

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

// Each alert gets a random id but the same rule id, so two alerts with equal n are still distinct.
// The number goes into the title and body so that posting order can be checked.
TriggeredAlert alert(int n, bool sound = true)
{
    TriggeredAlert a;
    a.id = Uuid::random();
    a.ruleID = Uuid::fromLiteral("22222222-0000-4000-8000-000000000001");
    a.ruleName = "Rule";
    a.title = "Title " + std::to_string(n);
    a.body = "Body " + std::to_string(n);
    a.playSound = sound;
    return a;
}

class LiveNotificationDelivererTest : public ::testing::Test
{
protected:
    // The default argument lets the test framework construct this fixture without arguments, while
    // the derived fixture passes false.
    explicit LiveNotificationDelivererTest(bool isAppBundle = true)
        : center(std::make_shared<FakeUserNotificationCenter>())
        , deliverer(std::make_unique<LiveNotificationDeliverer>(center, queue, isAppBundle))
    {
        deliverer->setOnStatusChange([this] {
            statusChanges.push_back({deliverer->permissionStatus(), center->added.size()});
        });
    }

    std::vector<std::string> postedTitles() const
    {
        std::vector<std::string> titles;
        for (const auto& request : center->added)
            titles.push_back(request.title);
        return titles;
    }

    ManualMainQueue queue;
    // Shared with the deliverer, so it can still be answered and inspected after a test has
    // destroyed the deliverer.
    std::shared_ptr<FakeUserNotificationCenter> center;
    std::unique_ptr<LiveNotificationDeliverer> deliverer;
    // The status seen by each callback, and how many notifications had been posted by then.
    std::vector<std::pair<NotificationPermissionStatus, std::size_t>> statusChanges;
};

TEST_F(LiveNotificationDelivererTest, TenAlertsWaitForTheAnswerAndArePostedInOrderAfterTheStatusCallback)
{
    // Thirteen alerts arrive before the answer, but ten are held. Numbers 11 to 13 are dropped, so
    // the earliest ones survive.
    for (int n = 1; n <= 12; ++n)
        deliverer->deliver(alert(n));
    deliverer->deliver(alert(13)); // a later tick while the request is unanswered
    EXPECT_EQ(center->authorizationRequests, 1);
    EXPECT_TRUE(center->added.empty());

    center->answerAuthorization(true);
    EXPECT_TRUE(center->added.empty()); // the answer is handled on the main queue
    queue.runUntilIdle();

    std::vector<std::string> expected;
    for (int n = 1; n <= 10; ++n)
        expected.push_back("Title " + std::to_string(n));
    EXPECT_EQ(postedTitles(), expected);
    ASSERT_EQ(statusChanges.size(), 1u);
    // A count of 0 shows that the callback ran before the first held alert was posted.
    EXPECT_EQ(statusChanges[0], std::pair(NotificationPermissionStatus::authorized, std::size_t{0}));

    // Once authorized, an alert is posted directly: the count goes from 10 to 11 without running
    // the queue.
    deliverer->deliver(alert(14));
    EXPECT_EQ(center->added.size(), 11u);
    deliverer->requestAuthorizationIfNeeded();
    EXPECT_EQ(center->authorizationRequests, 1);
}

TEST_F(LiveNotificationDelivererTest, RequestsCarryTheIdentifierTextAndSound)
{
    deliverer->requestAuthorizationIfNeeded();
    center->answerAuthorization(true);
    queue.runUntilIdle();
    const auto first = alert(1, true);
    const auto second = alert(1, false); // same rule, another alert
    deliverer->deliver(first);
    deliverer->deliver(second);

    ASSERT_EQ(center->added.size(), 2u);
    const auto& request = center->added[0];
    EXPECT_EQ(request.identifier, "tavelin.alert." + first.id.string());
    // 14 characters of prefix plus 36 of UUID text make 50, which is also why the substring below
    // starts at 14.
    EXPECT_EQ(request.identifier.size(), 50u);
    EXPECT_EQ(request.identifier.substr(14), first.id.string()); // upper-case UUID text
    EXPECT_EQ(request.title, "Title 1");
    EXPECT_EQ(request.body, "Body 1");
    EXPECT_TRUE(request.playsDefaultSound);
    EXPECT_FALSE(center->added[1].playsDefaultSound);
    // The identifier is built from the alert's id, not the rule's, so two alerts of one rule stay
    // separate requests.
    EXPECT_NE(center->added[1].identifier, request.identifier);
}

TEST_F(LiveNotificationDelivererTest, DenialOrAFailedRequestDiscardsTheQueueForTheRun)
{
    struct Case
    {
        const char* name;
        bool granted;
        std::optional<std::string> error;
    };
    // The second case reports granted together with an error; the error wins and the status
    // becomes denied.
    for (const auto& c : {Case{"refused", false, std::nullopt}, Case{"failed", true, "No notification server"}}) {
        SCOPED_TRACE(c.name);
        // A new centre for each case makes its counts start at zero.
        auto freshCenter = std::make_shared<FakeUserNotificationCenter>();
        LiveNotificationDeliverer subject(freshCenter, queue, true);
        int changes = 0;
        subject.setOnStatusChange([&] { ++changes; });
        subject.deliver(alert(1));
        freshCenter->answerAuthorization(c.granted, c.error);
        queue.runUntilIdle();
        // After the denial neither a new alert nor an explicit request asks again, so the request
        // count stays at 1.
        subject.deliver(alert(2));
        subject.requestAuthorizationIfNeeded();

        EXPECT_EQ(subject.permissionStatus(), NotificationPermissionStatus::denied);
        // A plain refusal is not a delivery error, so the first case expects no text here.
        EXPECT_EQ(subject.lastDeliveryError(), c.error);
        EXPECT_TRUE(freshCenter->added.empty());
        EXPECT_EQ(freshCenter->authorizationRequests, 1);
        EXPECT_EQ(changes, 1);
    }
}

TEST_F(LiveNotificationDelivererTest, APostingErrorIsKeptAndTheStatusStays)
{
    deliverer->requestAuthorizationIfNeeded();
    center->answerAuthorization(true);
    queue.runUntilIdle();
    // From here on the fake centre fails each post with this text, until it is reset below.
    center->addError = "Server refused";
    deliverer->deliver(alert(1));
    queue.runUntilIdle();
    EXPECT_EQ(deliverer->lastDeliveryError(), "Server refused");
    EXPECT_EQ(deliverer->permissionStatus(), NotificationPermissionStatus::authorized);
    // One callback came from the grant and one from the posting error, so the callback also fires
    // when only the error has changed.
    EXPECT_EQ(statusChanges.size(), 2u);

    center->addError.reset();
    deliverer->deliver(alert(2));
    queue.runUntilIdle();
    EXPECT_EQ(deliverer->lastDeliveryError(), "Server refused"); // kept until a later error
}

TEST_F(LiveNotificationDelivererTest, AnAnswerAfterTheDelivererIsGoneIsIgnored)
{
    deliverer->deliver(alert(1));
    // The permission request is still open and one alert is held; the late answer must neither
    // reach the destroyed deliverer nor post that alert.
    deliverer.reset();
    center->answerAuthorization(true);
    queue.runUntilIdle();
    EXPECT_TRUE(center->added.empty());
}

// Runs the same set-up with isAppBundle false, as for an executable started outside a bundle.
class BareExecutableDelivererTest : public LiveNotificationDelivererTest
{
protected:
    BareExecutableDelivererTest()
        : LiveNotificationDelivererTest(false)
    {
    }
};

TEST_F(BareExecutableDelivererTest, NeitherAsksNorDelivers)
{
    deliverer->requestAuthorizationIfNeeded();
    deliverer->deliver(alert(1));
    EXPECT_EQ(center->authorizationRequests, 0);
    EXPECT_TRUE(center->added.empty());
    // The status stays unknown rather than denied, and no error is recorded: the deliverer simply
    // stays idle.
    EXPECT_EQ(deliverer->permissionStatus(), NotificationPermissionStatus::unknown);
    EXPECT_FALSE(deliverer->lastDeliveryError());
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
