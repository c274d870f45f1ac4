/*
 * Checks how the controller tracks the helper: which state follows from a reply, a missing reply
 * or an absent installation, and how fans are handed back on request or before sleep. Each test
 * builds its own ControllerFixture, and the table tests build one per row, so no state carries
 * over. Ordinary commands are read back from the fake's sent list; the hand-back that has to
 * finish before the caller goes on is recorded apart from them, in sentSync.
 */
#include <functional>
#include <memory>
#include <mutex>

#include <gtest/gtest.h>

#include "fakes/ControllerFixture.h"
#include "platform/Log.h"

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

using Lines = std::vector<std::string>;

// Keeps its own copy of each message, since the view need not outlive the call. The lock covers
// both write and count, so a message logged from another thread cannot disturb a count.
struct CapturingSink final : LogSink
{
    void write(LogCategory, LogLevel, std::string_view message) override
    {
        std::lock_guard lock(mutex);
        lines.emplace_back(message);
    }
    // Counts whole messages equal to the text, not messages that contain it.
    int count(std::string_view text)
    {
        std::lock_guard lock(mutex);
        return static_cast<int>(std::count(lines.begin(), lines.end(), text));
    }
    std::mutex mutex;
    std::vector<std::string> lines;
};

TEST(FanControllerHelperTest, VersionReplySetsTheHelperState)
{
    struct Case
    {
        std::optional<std::string> reply;
        HelperState state;
    };
    // The version number weighs more than the permission: DENIED 2 means unauthorized, but DENIED
    // 1 means outdated, just like OK 3. An ERR in answer to VERSION carries no number and counts
    // as outdated too.
    const Case cases[] = {
        {"OK 2", HelperStateConnected{}},         {"OK 3", HelperStateOutdated{}},
        {"DENIED 2", HelperStateUnauthorized{}},  {"DENIED 1", HelperStateOutdated{}},
        {"ERR unauthorized client", HelperStateOutdated{}}, {std::nullopt, HelperStateNotRunning{}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply.value_or("no reply"));
        ControllerFixture fixture;
        fixture.helper.responder = [&](const std::string&) { return c.reply; };
        auto& controller = fixture.start();
        EXPECT_EQ(controller.helperState(), c.state);
        // This holds for OK 2 as well: a connected helper alone does not end the suspension.
        EXPECT_EQ(controller.isHardwareControlReady(), false) << "control is still suspended";
    }
}

// "DENIED" carries no reason; where the helper cannot read this program, that is the reason, and
// the state says so.
TEST(FanControllerHelperTest, ARefusalByAHelperThatCannotReadThisProgramSaysSo)
{
    struct Case
    {
        std::optional<bool> readsProgram;
        HelperRefusal cause;
    };
    // Only a definite false names the program as the cause; an undetermined result stays unknown.
    const Case cases[] = {
        {false, HelperRefusal::programUnreadable},
        {true, HelperRefusal::unknown},
        {std::nullopt, HelperRefusal::unknown},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.readsProgram ? (*c.readsProgram ? "readable" : "unreadable") : "unknown");
        ControllerFixture fixture;
        fixture.helper.readsProgram = c.readsProgram;
        fixture.helper.responder = [](const std::string&) { return std::string("DENIED 2"); };
        auto& controller = fixture.start();
        EXPECT_EQ(controller.helperState(), HelperState(HelperStateUnauthorized {c.cause}));
    }
}

TEST(FanControllerHelperTest, NotInstalledIsDecidedWithoutAskingTheHelper)
{
    ControllerFixture fixture;
    fixture.helper.installed = false;
    auto& controller = fixture.start();
    EXPECT_EQ(controller.helperState(), HelperState(HelperStateNotInstalled{}));
    EXPECT_TRUE(fixture.helper.sent.empty());
}

TEST(FanControllerHelperTest, AStateChangeIsLoggedOnce)
{
    // The sink goes in before the controller starts, because the change to connected happens
    // during start-up. The inner block ends the controller before the old sink comes back.
    auto sink = std::make_shared<CapturingSink>();
    auto previous = Log::setSink(sink);
    {
        ControllerFixture fixture;
        auto& controller = fixture.start();
        // A second check with the same answer must not add to the count.
        controller.checkHelper();
        fixture.runUntilIdle();
        EXPECT_EQ(sink->count("Helper: connected"), 1);
    }
    Log::setSink(previous);
}

// A missing reply by itself means not running. When the helper is also gone from the system, the
// state has to be not installed, whichever of the four commands was waiting.
TEST(FanControllerHelperTest, NoReplyAfterTheHelperWasRemovedMeansNotInstalled)
{
    struct Case
    {
        const char* command;
        std::function<void(FanController&)> send;
    };
    const Case cases[] = {
        {"SET", [](FanController& c) { c.setModes({{0, FanMode::Constant{3500}}}); }},
        {"AUTO", [](FanController& c) { c.setModes({{0, FanMode::Auto{}}}); }},
        {"AUTOALL", [](FanController& c) { c.apply(Preset::automatic(), true); }},
        {"VERSION", [](FanController& c) { c.checkHelper(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        ControllerFixture fixture;
        auto& controller = fixture.start();
        controller.setModes({{0, FanMode::Constant{3000}}});
        fixture.poller.reading.fans[0].isForced = true;
        fixture.tick(2);
        ASSERT_TRUE(controller.menuBarControlling());

        // The order matters: the command leaves while the helper is still installed, then the
        // helper disappears, and only then does the reply fail to come.
        fixture.helper.holding = true;
        c.send(controller);
        fixture.helper.installed = false;
        // Repeats until nothing is held, so a command that goes out after an earlier release is
        // left unanswered as well.
        while (fixture.helper.releaseNext(std::nullopt)) {
        }
        fixture.runUntilIdle();
        EXPECT_EQ(controller.helperState(), HelperState(HelperStateNotInstalled{}));
        EXPECT_FALSE(controller.menuBarControlling());
        EXPECT_FALSE(controller.isHardwareControlReady());
        fixture.helper.takeSent();
        // Two ticks give a retry or a re-check the chance to appear. A helper that had merely
        // stopped answering would be sent VERSION here.
        fixture.tick(2);
        fixture.tick(2);
        EXPECT_EQ(fixture.helper.takeSent(), Lines{}) << "nothing goes out to a removed helper";
    }
}

// Covers two ways to fail: without a connection nothing is sent, and with one the refused AUTOALL
// still yields false. No fan has a manual speed here, so no SET follows the refusal.
TEST(FanControllerHelperTest, RestoreAutomaticNeedsAConnectedHelperThatConfirms)
{
    ControllerFixture fixture;
    fixture.helper.responder = [](const std::string& line) -> std::optional<std::string> {
        return line == "VERSION" ? std::nullopt : std::optional<std::string>("OK");
    };
    auto& controller = fixture.start();
    EXPECT_FALSE(controller.restoreAutomatic());
    EXPECT_TRUE(fixture.helper.sentSync.empty()) << "not running: no exchange";

    fixture.helper.responder = [](const std::string& line) -> std::optional<std::string> {
        return line == "VERSION" ? "OK 2" : "ERR Automatic not confirmed";
    };
    controller.checkHelper();
    fixture.runUntilIdle();
    EXPECT_FALSE(controller.restoreAutomatic());
    EXPECT_EQ(fixture.helper.sentSync, Lines{"AUTOALL"});
}

// A fan at a manual 2000 RPM that cannot be handed back could stay that slow with nothing
// adjusting it, so it is raised to its maximum of 6000 instead.
TEST(FanControllerHelperTest, FansTheHelperCouldNotHandBackAreLeftAtTheirMaximum)
{
    struct Case
    {
        std::optional<std::string> reply;
        Lines sentSync;
    };
    // Only an unconfirmed hand-back is followed by the maximum. When another connection controls
    // the fans, or no reply comes at all, no SET is tried.
    const Case cases[] = {
        {"OK", {"AUTOALL"}},
        {"ERR Automatic not confirmed", {"AUTOALL", "SET 0 6000"}},
        {"ERR fan controlled by another connection", {"AUTOALL"}},
        {std::nullopt, {"AUTOALL"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply.value_or("no reply"));
        ControllerFixture fixture;
        auto& controller = fixture.start();
        controller.setModes({{0, FanMode::Constant {2000}}});
        fixture.poller.reading.fans[0].isForced = true;
        fixture.tick(2);
        // Put in place after the tick, so that the manual speed is set under the fake's usual
        // answers and only the hand-back meets the row's reply.
        fixture.helper.responder = [&](const std::string& line) -> std::optional<std::string> {
            return line == "AUTOALL" ? c.reply : std::optional<std::string>("OK");
        };
        // An absent reply compares unequal to OK, so that row expects false.
        EXPECT_EQ(controller.restoreAutomatic(), c.reply == "OK");
        EXPECT_EQ(fixture.helper.sentSync, c.sentSync);
    }
}

TEST(FanControllerHelperTest, AfterWakeNothingIsSentDuringTheGraceThenEverySpeedAgain)
{
    ControllerFixture fixture;
    auto& controller = fixture.start();
    controller.setModes({{0, FanMode::Constant{3000}}, {1, FanMode::Constant{2500}}});
    fixture.runUntilIdle();
    fixture.poller.reading.fans[0].isForced = true;
    fixture.poller.reading.fans[1].isForced = true;
    fixture.tick(2);
    fixture.helper.takeSent();

    fixture.sleepWake.sleep();
    EXPECT_EQ(fixture.helper.sentSync, Lines{"AUTOALL"}) << "fans handed back before the machine sleeps";
    EXPECT_FALSE(controller.isHardwareControlReady());
    fixture.tick(2);
    EXPECT_EQ(fixture.helper.takeSent(), Lines{}) << "asleep";

    fixture.sleepWake.wake();
    fixture.runUntilIdle();
    EXPECT_EQ(fixture.helper.takeSent(), Lines{"VERSION"});
    EXPECT_EQ(controller.helperState(), HelperState(HelperStateConnected{}));
    EXPECT_FALSE(controller.isHardwareControlReady()) << "in the grace period";
    // Four ticks reach 8 seconds after the wake with nothing sent; the fifth, at 10 seconds, sends
    // both speeds. AUTOALL undid them before the sleep, so they must count as unsent although they
    // had gone out earlier.
    fixture.tick(2);
    fixture.tick(2);
    fixture.tick(2);
    fixture.tick(2);
    EXPECT_EQ(fixture.helper.takeSent(), Lines{});
    fixture.tick(2);
    EXPECT_EQ(fixture.helper.takeSent(), (Lines{"SET 0 3000", "SET 1 2500"})) << "even speeds sent before sleep";
    EXPECT_TRUE(controller.isHardwareControlReady());
}

// An install error becomes the helper state and leaves lastError empty. Without one the state is
// checking, and VERSION waits exactly 1000 ms: nothing at 999, one line a millisecond later.
TEST(FanControllerHelperTest, InstallingShowsItsErrorOrChecksASecondLater)
{
    ControllerFixture fixture;
    auto& controller = fixture.start();
    fixture.helper.installError = "The helper binary is missing from the app bundle.";
    controller.installHelper();
    EXPECT_EQ(controller.helperState(), HelperState(HelperStateError{"The helper binary is missing from the app bundle."}));
    EXPECT_EQ(controller.lastError(), std::nullopt);

    fixture.helper.installError.reset();
    fixture.helper.takeSent();
    controller.installHelper();
    EXPECT_EQ(controller.helperState(), HelperState(HelperStateChecking{}));
    fixture.main.advanceBy(std::chrono::milliseconds(999));
    EXPECT_EQ(fixture.helper.takeSent(), Lines{});
    fixture.main.advanceBy(std::chrono::milliseconds(1));
    EXPECT_EQ(fixture.helper.takeSent(), Lines{"VERSION"});
    fixture.runUntilIdle();
    EXPECT_EQ(controller.helperState(), HelperState(HelperStateConnected{}));
}

// Goes through fixture.controller because the controller is destroyed midway. A pending VERSION
// reply, the sleep notice and ten seconds of time then arrive after it is gone; reaching the end
// without a crash is the whole check.
TEST(FanControllerHelperTest, ControllerGoneLeavesLateCallbacksHarmless)
{
    ControllerFixture fixture;
    fixture.start();
    fixture.helper.holding = true;
    fixture.controller->checkHelper();
    fixture.controller.reset();
    fixture.helper.releaseAll();
    fixture.sleepWake.sleep();
    fixture.tick(10);
    SUCCEED();
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
