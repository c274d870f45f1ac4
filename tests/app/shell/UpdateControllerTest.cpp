#include "app/shell/UpdateController.h"
#include "app/shell/UpdatePolicy.h"

#include "fakes/ManualMainQueue.h"

#include <gtest/gtest.h>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

using Channel = AppConfiguration::Channel;

TEST(UpdatePolicyTest, PermitsOnlyPlainHttpsAddresses)
{
    const struct
    {
        std::optional<std::string> url;
        bool permitted;
    } cases[] = {
        {"https://updates.example.com/Tavelin-1.1.tar.gz", true},
        {"https://updates.example.com:8443/a?b=c", true},
        {"http://updates.example.com/Tavelin.tar.gz", false},
        {"HTTPS://updates.example.com/Tavelin.tar.gz", false},
        {"https://user@updates.example.com/Tavelin.tar.gz", false},
        {"https://user:secret@updates.example.com/Tavelin.tar.gz", false},
        {"https://:secret@updates.example.com/Tavelin.tar.gz", false},
        {"ftp://updates.example.com/Tavelin.tar.gz", false},
        {"not a url", false},
        {"", false},
        {std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url.value_or("(none)"));
        EXPECT_EQ(UpdatePolicy::permits("1.1", c.url), c.permitted);
    }
}

class FakeSoftwareUpdater final : public SoftwareUpdater
{
public:
    void startUpdater() override { ++starts; }
    bool canCheckForUpdates() const override { return canCheck; }
    bool automaticallyChecksForUpdates() const override { return automatic; }
    void setAutomaticallyChecksForUpdates(bool enabled) override
    {
        automatic = enabled;
        if (automaticObserver)
            automaticObserver(enabled);
    }
    void checkForUpdates() override { ++checks; }
    UpdaterSubscription observeCanCheckForUpdates(std::function<void(bool)> observer) override
    {
        observer(canCheck);
        canCheckObserver = std::move(observer);
        return UpdaterSubscription([this] { canCheckObserver = nullptr; });
    }
    UpdaterSubscription observeAutomaticChecks(std::function<void(bool)> observer) override
    {
        observer(automatic);
        automaticObserver = std::move(observer);
        return UpdaterSubscription([this] { automaticObserver = nullptr; });
    }

    int starts = 0;
    int checks = 0;
    bool canCheck = true;
    bool automatic = true;
    std::function<void(bool)> canCheckObserver;
    std::function<void(bool)> automaticObserver;
};

AppConfiguration productionConfiguration()
{
    AppConfiguration config;
    config.channel = Channel::production;
    config.feedURL = Url::parse("https://updates.example.com/feed.json");
    config.updatePublicKey = std::string(44, 'A').replace(43, 1, "=");
    return config;
}

class UpdateControllerTest : public ::testing::Test
{
protected:
    UpdateControllerTest()
        : controller(
              [this](const AppConfiguration&, SoftwareUpdaterDelegate&) {
                  ++created;
                  auto updater = std::make_unique<FakeSoftwareUpdater>();
                  fake = updater.get();
                  return updater;
              },
              queue,
              [this](std::function<void(bool)> done) {
                  ++returnAllCalls;
                  done(automaticConfirmed);
              },
              [this](std::string text) { lastError = std::move(text); })
    {
    }

    ManualMainQueue queue;
    int created = 0;
    int returnAllCalls = 0;
    bool automaticConfirmed = true;
    std::string lastError;
    FakeSoftwareUpdater* fake = nullptr;
    UpdateController controller;
};

TEST_F(UpdateControllerTest, StartsOnlyInAProductionBuildWithFeedAndKey)
{
    const auto base = productionConfiguration();
    auto with = [&](auto change) {
        AppConfiguration config = base;
        change(config);
        return config;
    };
    const struct
    {
        const char* name;
        AppConfiguration config;
    } refused[] = {
        {"development", with([](auto& c) { c.channel = Channel::development; })},
        {"test", with([](auto& c) { c.channel = Channel::test; })},
        {"local", with([](auto& c) { c.channel = Channel::local; })},
        {"beta", with([](auto& c) { c.channel = Channel::beta; })},
        {"no feed", with([](auto& c) { c.feedURL.reset(); })},
        {"no key", with([](auto& c) { c.updatePublicKey.reset(); })},
        {"31-byte key", with([](auto& c) { c.updatePublicKey = "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=="; })},
        {"33-byte key", with([](auto& c) { c.updatePublicKey = "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"; })},
        {"key with a line break", with([](auto& c) { c.updatePublicKey = "AAAAAAAAAAAAAAAAAAAAAA\nAAAAAAAAAAAAAAAAAAAAA="; })},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        controller.start(c.config);
        EXPECT_FALSE(controller.available());
        EXPECT_FALSE(controller.canCheck());
        EXPECT_EQ(created, 0);
    }
    EXPECT_EQ(controller.note(),
              "Signed updates are configured in production builds after the signing keys and HTTPS feed are ready.");

    // A start that returned early may be retried; a successful one is not repeated.
    controller.start(base);
    controller.start(base);
    EXPECT_EQ(created, 1);
    EXPECT_EQ(fake->starts, 1);
    EXPECT_TRUE(controller.available());
    EXPECT_TRUE(controller.canCheck());
    EXPECT_TRUE(controller.automaticChecks());
    EXPECT_EQ(controller.note(), "Update archives and the feed must carry valid signatures. Installing an update "
                                 "returns fans to Automatic first.");
}

TEST_F(UpdateControllerTest, MirrorsTheUpdatersStates)
{
    int changes = 0;
    int endedChanges = 0;
    auto subscription = controller.observe([&] { ++changes; });
    // A second pane that goes away takes only its own observation with it.
    controller.observe([&] { ++endedChanges; }).reset();
    controller.checkForUpdates(); // not started: nothing to do
    controller.start(productionConfiguration());
    fake->canCheckObserver(false);
    EXPECT_FALSE(controller.canCheck());
    controller.checkForUpdates();
    EXPECT_EQ(fake->checks, 0);
    fake->canCheckObserver(true);
    controller.checkForUpdates();
    EXPECT_EQ(fake->checks, 1);
    controller.setAutomaticChecks(false);
    EXPECT_FALSE(fake->automatic);
    EXPECT_FALSE(controller.automaticChecks());
    EXPECT_GT(changes, 0);
    EXPECT_EQ(endedChanges, 0);
}

TEST_F(UpdateControllerTest, RefusesUpdatesThatAreNotPlainHttps)
{
    UpdateItem item;
    item.displayVersion = "1.1";
    item.downloadURL = "https://updates.example.com/a.tar.gz";
    EXPECT_TRUE(controller.mayInstall(item));
    for (const char* url : {"http://updates.example.com/a.tar.gz", "https://me:pw@updates.example.com/a.tar.gz"}) {
        item.downloadURL = url;
        const auto refused = controller.mayInstall(item);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().domain, "Tavelin.Updates");
        EXPECT_EQ(refused.error().code, 1);
    }
    item.downloadURL.reset();
    EXPECT_FALSE(controller.mayInstall(item));
}

TEST_F(UpdateControllerTest, RelaunchesOnlyOnceAutomaticIsConfirmed)
{
    int relaunches = 0;
    EXPECT_TRUE(controller.postponeRelaunch([&] { ++relaunches; }));
    EXPECT_EQ(returnAllCalls, 0) << "the work happens on the main queue, after the answer";
    queue.runUntilIdle();
    EXPECT_EQ(returnAllCalls, 1);
    EXPECT_EQ(relaunches, 1);
    EXPECT_EQ(lastError, "");

    automaticConfirmed = false;
    EXPECT_TRUE(controller.postponeRelaunch([&] { ++relaunches; }));
    queue.runUntilIdle();
    EXPECT_EQ(relaunches, 1);
    EXPECT_EQ(lastError, "The update is paused because Automatic control could not be confirmed. Retry Automatic "
                         "before restarting Tavelin.");
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
