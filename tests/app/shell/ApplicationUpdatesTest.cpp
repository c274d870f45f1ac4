/*
 * Checks how an installed update and the fan controller work together, and when updating is
 * offered at all. ApplicationUpdates gets its updater from a factory and acts as that updater's
 * delegate, so a finished install reaches it as a request to postpone the relaunch. It then sends
 * "AUTOALL" through the controller and lets the relaunch go ahead only on an "OK" reply. The other
 * tests build the factory with signedFeedFactory, which yields an empty one when the version or
 * the folder does not qualify. Work is queued on the fixture's main queue, so a test has to run
 * that queue before it looks at the outcome.
 */
#include "app/shell/ApplicationUpdates.h"

#include <gtest/gtest.h>

#include "app/control/ConfigurationFixture.h"
#include "fakes/FakeHttpClient.h"
#include "fakes/TempFolder.h"
#include "platform/linux/CommandRunner.h"

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

// An updater that has installed a release and asks its delegate before relaunching, as the live
// one does after the swap.
class InstalledUpdater final : public SoftwareUpdater
{
public:
    explicit InstalledUpdater(SoftwareUpdaterDelegate& delegate)
        : m_delegate(delegate)
    {
    }
    void startUpdater() override {}
    bool canCheckForUpdates() const override { return true; }
    bool automaticallyChecksForUpdates() const override { return false; }
    void setAutomaticallyChecksForUpdates(bool) override {}
    void checkForUpdates() override {}
    UpdaterSubscription observeCanCheckForUpdates(std::function<void(bool)> observer) override
    {
        // The value never changes in this fake, so one immediate call is enough and the returned
        // subscription has nothing behind it.
        observer(true);
        return {};
    }
    UpdaterSubscription observeAutomaticChecks(std::function<void(bool)> observer) override
    {
        observer(false);
        return {};
    }
    // A true result from postponeRelaunch means the delegate has taken over the callback and
    // decides whether it runs. On false nobody else will run it, so it runs here at once.
    void finishInstall(const std::function<void()>& relaunch)
    {
        if (!m_delegate.postponeRelaunch(relaunch))
            relaunch();
    }

private:
    // Held by reference, so the delegate has to outlive this updater.
    SoftwareUpdaterDelegate& m_delegate;
};

// The tests all start with this same configuration, so a difference in available() between two
// cases comes from the factory and not from the settings.
AppConfiguration productionConfiguration()
{
    AppConfiguration configuration;
    configuration.channel = AppConfiguration::Channel::production;
    configuration.feedURL = Url::parse("https://updates.example.com/feed.json");
    configuration.updatePublicKey = "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=";
    return configuration;
}

// The relaunch after an installed update waits for the fan controller's own "AUTOALL" reply.
TEST(ApplicationUpdatesTest, RelaunchWaitsForTheControllerToConfirmAutomatic)
{
    const struct
    {
        const char* reply;
        bool relaunches;
    } cases[] = {{"OK", true}, {"ERR busy", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        ConfigurationFixture fixture;
        // One fan held at a constant 3000 gives the controller a mode to clear when the update
        // asks for automatic control.
        FanController& controller = fixture.startControlling({{0, constantMode(3000)}});
        // Only "AUTOALL" gets the reply of the case. Other commands succeed, so a failure can come
        // from nothing but the return to automatic.
        fixture.helper.responder = [reply = c.reply](const std::string& command) -> std::optional<std::string> {
            return command == "AUTOALL" ? reply : "OK";
        };
        // Ownership goes to ApplicationUpdates through the returned unique_ptr. This raw pointer
        // lets the test play the updater's part later, and stays null until the factory has run.
        InstalledUpdater* updater = nullptr;
        auto updates = ApplicationUpdates::make(controller, fixture.main,
                                                [&](const AppConfiguration&, SoftwareUpdaterDelegate& delegate) {
                                                    auto made = std::make_unique<InstalledUpdater>(delegate);
                                                    updater = made.get();
                                                    return made;
                                                });
        updates->start(productionConfiguration());
        ASSERT_NE(updater, nullptr);
        ASSERT_TRUE(updates->available());

        int relaunches = 0;
        updater->finishInstall([&] { ++relaunches; });
        EXPECT_EQ(relaunches, 0) << "nothing happens inside the updater's call";
        fixture.main.runUntilIdle();
        // Exact equality also shows that an "ERR busy" reply is not followed by a second attempt
        // or by commands for single fans.
        EXPECT_EQ(fixture.helper.takeSent(), std::vector<std::string>{"AUTOALL"});
        EXPECT_EQ(relaunches, c.relaunches ? 1 : 0);
        EXPECT_TRUE(controller.modes().empty()) << "modes stay cleared either way";
        if (c.relaunches)
            EXPECT_EQ(controller.lastError(), std::nullopt);
        else
            EXPECT_EQ(controller.lastError(), "The update is paused because Automatic control could not be "
                                              "confirmed. Retry Automatic before restarting Tavelin.");
    }
}

TEST(ApplicationUpdatesTest, WithoutTheRunningVersionOrFolderUpdatingStaysOff)
{
    ConfigurationFixture fixture;
    FakeHttpClient http{fixture.main};
    SubprocessRunner runner;
    TempFolder bundle;
    // The file holds an empty object, yet the first two cases are accepted: the version is read
    // from the info value passed in, not from this file.
    bundle.write("Info.json", "{}");
    bundle.write("corvane", "program");
    const std::optional<std::filesystem::path> folder = bundle.path();
    const struct
    {
        const char* name;
        json::Json info;
        std::optional<std::filesystem::path> installation;
        bool updates;
    } cases[] = {
        {"build version", {{"CFBundleVersion", "1.0.0"}}, folder, true},
        {"short version only", {{"CFBundleShortVersionString", "1.0.0"}}, folder, true},
        {"no version", json::Json::object(), folder, false},
        {"empty version", {{"CFBundleVersion", ""}}, folder, false},
        {"no folder", {{"CFBundleVersion", "1.0.0"}}, std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto factory = ApplicationUpdates::signedFeedFactory(
            c.info, c.installation, {http, runner, fixture.defaults, fixture.main, fixture.main.clock(), [] {}});
        // An empty factory is a valid argument for make() below. The object then starts without an
        // updater and reports itself unavailable.
        EXPECT_EQ(static_cast<bool>(factory), c.updates);
        ConfigurationFixture local;
        auto updates = ApplicationUpdates::make(local.start(), local.main, std::move(factory));
        updates->start(productionConfiguration());
        EXPECT_EQ(updates->available(), c.updates);
    }
}

// The updater swaps the whole folder the program runs from: only the bundle's own folder may be
// swapped, and the pane says why updating is off otherwise.
TEST(ApplicationUpdatesTest, UpdatesOnlyTheBundlesOwnFolder)
{
    ConfigurationFixture fixture;
    FakeHttpClient http{fixture.main};
    SubprocessRunner runner;
    const json::Json info = {{"CFBundleVersion", "1.0.0"}};
    // The expected reason is the middle part of the note checked below. With both "smcsim" and
    // "bash" in the folder, the text names "bash" alone.
    const struct
    {
        const char* name;
        std::vector<std::string> files;
        std::optional<std::string> why; // none: updating is on
    } cases[] = {
        {"the whole bundle",
         {"Info.json", "corvane", "corvane.identity", "corvane-helper", "corvane-helper.identity"},
         std::nullopt},
        {"program and Info.json only", {"Info.json", "corvane"}, std::nullopt},
        {"shared with other programs", {"Info.json", "corvane", "smcsim", "bash"}, "also holds \"bash\""},
        {"a stray hidden file", {"Info.json", "corvane", ".corvane.old"}, "also holds \".corvane.old\""},
        {"no Info.json", {"corvane"}, "has no Info.json"},
        {"no program", {"Info.json"}, "has no corvane"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        // The content "x" is not valid JSON, and a folder with such an Info.json still passes: the
        // check goes by file names.
        for (const auto& file : c.files)
            folder.write(file, "x");
        auto factory = ApplicationUpdates::signedFeedFactory(
            info, folder.path(), {http, runner, fixture.defaults, fixture.main, fixture.main.clock(), [] {}});
        ConfigurationFixture local;
        auto updates = ApplicationUpdates::make(local.start(), local.main, std::move(factory));
        int changes = 0;
        // Registered before start(), so the change that start() announces is counted, also in the
        // cases where updating stays off.
        auto observation = updates->observe([&] { ++changes; });
        updates->start(productionConfiguration());
        EXPECT_EQ(updates->available(), !c.why);
        EXPECT_GE(changes, 1);
        if (c.why) {
            EXPECT_EQ(updates->note(), "Updates are off: an update replaces the whole folder Tavelin runs from, and "
                                           + folder.path().string() + " " + *c.why
                                           + ". Install Tavelin into a folder of its own to update it here.");
        }
    }
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
