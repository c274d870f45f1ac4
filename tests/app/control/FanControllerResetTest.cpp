/*
 * Checks how a controller gets back to factory settings and how it hands the fans back to
 * automatic control. Each test brings a controller into some state, starts a reset or a return to
 * automatic, runs the fixture's main queue and then reads the outcome, the settings and the lines
 * sent to the fake helper. The queue has to run before an outcome is read, because completions are
 * delivered through it. What decides most cases is whether fans may still be forced: if so, the
 * helper's confirmation is needed before anything counts as done.
 */
#include "app/control/FanController.h"
#include "app/shell/CSVLoggingConfig.h"
#include "app/shell/HistoryStore.h"
#include "ConfigurationFixture.h"

#include <gtest/gtest.h>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

using Result = std::optional<Expected<void, FanController::AutomaticError>>;
using Lines = std::vector<std::string>;

// The returned callback keeps a reference, so the Result must outlive the completion. It stays
// empty until the callback runs, which lets a test tell "not finished yet" from "finished with an
// error".
FanController::AutomaticCompletion into(Result& result)
{
    return [&result](Expected<void, FanController::AutomaticError> outcome) { result = outcome; };
}

// False both while the completion is outstanding and after an error; failedWith() tells these two
// apart.
bool succeeded(const Result& result) { return result && result->has_value(); }
bool failedWith(const Result& result, FanController::AutomaticError error)
{
    return result && !result->has_value() && result->error() == error;
}

struct FanControllerResetTest : ::testing::Test
{
    // A controller that drove fan 0 and holds a user's configuration worth resetting.
    FanController& controlling()
    {
        // Taking control of fan 0 matters as much as the settings below: it is what makes a later
        // reset depend on the helper.
        auto& c = fixture.startControlling({{0, constantMode(3000)}});
        c.savePreset(std::nullopt, "Quiet", {{0, constantMode(2500)}}, false);
        c.setAlertRules({});
        auto csv = c.csvLogging();
        csv.enabled = true;
        c.setCSVLogging(csv);
        c.setShowAllSensors(true);
        fixture.main.runUntilIdle();
        // Throws away the lines sent during set-up, so that a later takeSent() shows just what the
        // test itself caused.
        fixture.helper.takeSent();
        return c;
    }

    static void expectFactoryState(const FanController& c)
    {
        EXPECT_TRUE(c.customPresets().empty());
        EXPECT_TRUE(c.appTriggers().empty());
        EXPECT_TRUE(c.weeklySchedules().empty());
        EXPECT_TRUE(c.globalShortcuts().empty());
        // Fatal, unlike its neighbours, because front() on an empty list would be undefined. It
        // leaves this function but not the calling test, which carries on.
        ASSERT_EQ(c.alertRules().size(), 1U);
        EXPECT_EQ(c.alertRules().front().id, AlertRule::defaultFanFaultID());
        EXPECT_EQ(c.activePresetID(), Preset::automatic().id);
        EXPECT_TRUE(c.modes().empty());
        EXPECT_FALSE(c.csvLogging().enabled);
        EXPECT_FALSE(c.showAllSensors());
        EXPECT_FALSE(c.resettingDefaults());
    }

    ConfigurationFixture fixture;
};

TEST_F(FanControllerResetTest, NothingForcedResetsWithoutTheHelper)
{
    auto& c = fixture.start();
    c.savePreset(std::nullopt, "Quiet", {{0, constantMode(2500)}}, false);
    // The preset was saved but never applied, so no fan was forced. Once checkHelper() has noticed
    // that the helper is gone, the reset has nothing to confirm and must still go through.
    fixture.helper.installed = false;
    c.checkHelper();
    fixture.main.runUntilIdle();
    fixture.helper.takeSent();

    Result result;
    c.resetToFactoryDefaults(into(result));
    EXPECT_FALSE(result) << "the completion never runs inside the call";
    fixture.main.runUntilIdle();
    EXPECT_TRUE(succeeded(result));
    EXPECT_TRUE(fixture.helper.takeSent().empty());
    expectFactoryState(c);
}

TEST_F(FanControllerResetTest, HelperGoneAfterControlChangesNothing)
{
    auto& c = controlling();
    // The difference from the test above is the fan driven by controlling(): with it possibly
    // still forced, the reset must fail and leave the preset, the CSV setting and the modes as
    // they were.
    fixture.helper.installed = false;
    c.checkHelper();
    fixture.main.runUntilIdle();

    Result result;
    c.resetToFactoryDefaults(into(result));
    fixture.main.runUntilIdle();
    EXPECT_TRUE(failedWith(result, FanController::AutomaticError::helperUnavailable));
    EXPECT_EQ(c.customPresets().size(), 1U);
    EXPECT_TRUE(c.csvLogging().enabled);
    EXPECT_FALSE(c.modes().empty());
    EXPECT_FALSE(c.resettingDefaults());
}

TEST_F(FanControllerResetTest, ReturnToAutomaticDuringAResetSharesItsReply)
{
    for (const bool ok : {true, false}) {
        SCOPED_TRACE(ok ? "OK" : "ERR");
        ConfigurationFixture local;
        auto& c = local.startControlling({{0, constantMode(3000)}});
        c.savePreset(std::nullopt, "Quiet", {{0, constantMode(2500)}}, false);
        local.helper.takeSent();
        // Holding back the replies keeps the first reset in flight while the other two calls
        // arrive.
        local.helper.holding = true;

        Result reset;
        Result relaunch;
        Result second;
        c.resetToFactoryDefaults(into(reset));
        // The second reset is turned down with notConfirmed, whereas returnAllToAutomatic() joins
        // the pending one and gets the same outcome from the single AUTOALL.
        c.resetToFactoryDefaults(into(second));
        c.returnAllToAutomatic(into(relaunch));
        local.main.runUntilIdle();
        EXPECT_TRUE(failedWith(second, FanController::AutomaticError::notConfirmed)) << "one reset at a time";
        EXPECT_EQ(local.helper.takeSent(), Lines {"AUTOALL"}) << "the relaunch sends nothing of its own";
        EXPECT_TRUE(c.resettingDefaults());

        ASSERT_TRUE(local.helper.releaseNext(ok ? "OK" : "ERR busy"));
        local.main.runUntilIdle();
        EXPECT_EQ(succeeded(reset), ok);
        EXPECT_EQ(succeeded(relaunch), ok);
        EXPECT_EQ(c.customPresets().empty(), ok) << "a failed reset keeps the settings";
        EXPECT_FALSE(c.resettingDefaults());
        // Holds for both replies: the modes are cleared even when the helper refuses and the
        // presets are kept.
        EXPECT_TRUE(c.modes().empty());
    }
}

TEST_F(FanControllerResetTest, ANewerCommandDuringTheWaitFailsTheReset)
{
    auto& c = controlling();
    fixture.helper.holding = true;
    Result result;
    c.resetToFactoryDefaults(into(result));
    // Issued while the reset still waits for its reply. Although the held replies are then
    // released, the reset reports notConfirmed and the saved preset survives.
    c.sendAutoConfirmation(0);
    fixture.helper.releaseAll();
    fixture.main.runUntilIdle();
    EXPECT_TRUE(failedWith(result, FanController::AutomaticError::notConfirmed));
    EXPECT_EQ(c.customPresets().size(), 1U);
}

TEST_F(FanControllerResetTest, ConfirmedResetReachesFactoryStateAndKeepsAPendingExplicitRestore)
{
    auto& c = controlling();
    Result result;
    c.resetToFactoryDefaults(into(result));
    fixture.main.runUntilIdle();
    ASSERT_TRUE(succeeded(result));
    expectFactoryState(c);
    EXPECT_FALSE(c.requiresExplicitRestore());

    // Control suspended, waiting for the user to restore the saved profile: the reset keeps that.
    Result back;
    // Returning to automatic sets the explicit restore flag. The second reset must leave it set,
    // both in the controller and in the stored defaults.
    c.returnAllToAutomatic(into(back));
    fixture.main.runUntilIdle();
    ASSERT_TRUE(succeeded(back));
    Result again;
    c.resetToFactoryDefaults(into(again));
    fixture.main.runUntilIdle();
    ASSERT_TRUE(succeeded(again));
    EXPECT_TRUE(c.requiresExplicitRestore());
    EXPECT_TRUE(fixture.defaults.boolForKey(settingsKey::requiresExplicitProfileRestore));
}

TEST_F(FanControllerResetTest, ReturnToAutomatic)
{
    struct Case
    {
        const char* name;
        // Empty stands for a helper that gives no reply to AUTOALL at all, as opposed to one that
        // answers with an error.
        std::optional<std::string> firstReply;
        bool firstSucceeds;
        bool secondSucceedsWithoutHelper;
    };
    const Case cases[] = {
        {"confirmed, then no helper needed", "OK", true, true},
        {"refused, fans may still be forced", "ERR busy", false, false},
        {"no reply", std::nullopt, false, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        ConfigurationFixture local;
        auto& c = local.startControlling({{0, constantMode(3000)}});
        // Only AUTOALL gets the reply under test. VERSION and the other lines are answered
        // normally, so a failure comes from the return to automatic and not from a broken
        // connection.
        local.helper.responder = [&](const std::string& line) -> std::optional<std::string> {
            if (line == "AUTOALL")
                return k.firstReply;
            return line == "VERSION" ? std::optional<std::string>("OK 2") : std::optional<std::string>("OK");
        };
        Result first;
        c.returnAllToAutomatic(into(first));
        local.main.runUntilIdle();
        EXPECT_EQ(succeeded(first), k.firstSucceeds);
        EXPECT_TRUE(c.isControlSuspended());
        EXPECT_TRUE(c.requiresExplicitRestore());
        EXPECT_TRUE(c.modes().empty());
        // A refusal and a missing reply are treated alike: the helper counts as not running
        // afterwards.
        if (!k.firstSucceeds) {
            EXPECT_TRUE(std::holds_alternative<HelperStateNotRunning>(c.helperState()));
        }

        // With the helper gone, the second call can succeed only if the first was confirmed, since
        // then no fan is left forced. In no case is a line sent.
        local.helper.installed = false;
        c.checkHelper();
        local.main.runUntilIdle();
        local.helper.takeSent();
        Result second;
        c.returnAllToAutomatic(into(second));
        local.main.runUntilIdle();
        EXPECT_EQ(succeeded(second), k.secondSucceedsWithoutHelper);
        EXPECT_TRUE(local.helper.takeSent().empty());
    }
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
